/*
 * Builds the URL-encoded form of a siteverify request and posts it through RunHttpExchange. A
 * failed exchange, a cut answer or a status other than 200 becomes a failed verdict with its
 * reason, and only what is left reaches ReadVerifyAnswer.
 */
#include "formgate/captcha/siteverify.h"

#include <curl/curl.h>
#include <memory>
#include <string>

#include "formgate/captcha/verify_answer.h"
#include "formgate/http/curl_transfer.h"

namespace {

// The form's texts percent-encoded; curl_easy_escape needs no handle since libcurl 7.82.
std::string Escaped(const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    // A null result becomes an empty value, so the field is still sent but blank.
    std::string result = escaped != nullptr ? escaped : "";
    curl_free(escaped);
    return result;
}

}  // namespace

SiteverifyVerdict VerifyCaptchaToken(const SiteverifyQuery& query) {
    std::string form = "secret=" + Escaped(query.secret) + "&response=" + Escaped(query.token);
    if (!query.remoteIp.empty()) form += "&remoteip=" + Escaped(query.remoteIp);
    // The secret never travels in clear text: https only.
    const HttpExchange exchange = RunHttpExchange({query.url, query.caFile, PlainHttp::kRefused}, [&](CURL* curl) {
        // CURLOPT_POSTFIELDS keeps the pointer and copies nothing, so `form` must stay alive and
        // unchanged until the exchange is over.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    });
    if (!exchange.performed) return {false, "the service could not be asked: " + exchange.error};
    if (exchange.answerCut) {
        return {false, "the service's answer passed " + std::to_string(kMaxAnswerBytes / 1024) + " KB; it was not read"};
    }
    if (exchange.status != 200) {
        return {false, "the service answered with HTTP status " + std::to_string(exchange.status)};
    }
    return ReadVerifyAnswer(exchange.answer);
}
