/*
 * Puts one siteverify question to the service through libcurl and turns the outcome into a
 * verdict. VerifyCaptchaToken starts libcurl and owns the handle; Ask builds the form, runs the
 * transfer and passes a status 200 answer to ReadVerifyAnswer.
 */
#include "formgate/captcha/siteverify.h"

#include <curl/curl.h>
#include <memory>
#include <string>

#include "formgate/captcha/verify_answer.h"

namespace {

// A siteverify answer is a few hundred bytes; a longer one is not read to the end.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// libcurl delivers the body in chunks, so the limit is held against the running sum: with 60000
// bytes kept, a chunk of 6000 is refused, since 66000 exceeds 65536.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
    auto& answer = *static_cast<std::string*>(target);
    const std::size_t bytes = size * count;
    if (answer.size() + bytes > kMaxAnswerBytes) return 0;  // ends the transfer with an error
    answer.append(data, bytes);
    return bytes;
}

// Percent-encodes a form value so that it cannot start a field of its own: "a&b=c" becomes
// "a%26b%3Dc".
std::string Escaped(CURL* curl, const std::string& text) {
    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    std::string result = escaped != nullptr ? escaped : "";
    curl_free(escaped);
    return result;
}

SiteverifyVerdict Ask(CURL* curl, const SiteverifyQuery& query) {
    std::string form = "secret=" + Escaped(curl, query.secret) + "&response=" + Escaped(curl, query.token);
    if (!query.remoteIp.empty()) form += "&remoteip=" + Escaped(curl, query.remoteIp);
    std::string answer;
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, query.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");  // the secret never travels in clear text
    // A redirect is thus the final answer and fails the status test below, so the secret goes to
    // the configured URL alone.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // A request's "Proxy:" header reaches the environment as HTTP_PROXY; no proxy is taken from there.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!query.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, query.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kSiteverifyTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer without copying the text, so form must stay alive and unchanged
    // until the transfer is over.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "formgate");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode result = curl_easy_perform(curl);
    // The buffer may stay empty when libcurl has no details; the general text for the code then
    // serves as the reason.
    if (result != CURLE_OK) {
        return {false, std::string("the service could not be asked: ") + (error[0] != '\0' ? error : curl_easy_strerror(result))};
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return {false, "the service answered with HTTP status " + std::to_string(status)};
    return ReadVerifyAnswer(answer);
}

}  // namespace

SiteverifyVerdict VerifyCaptchaToken(const SiteverifyQuery& query) {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return {false, "libcurl could not be started"};
    SiteverifyVerdict verdict{false, "libcurl could not be started"};
    // The handle lives only as long as this if statement, so it is cleaned up before
    // curl_global_cleanup runs.
    if (std::unique_ptr<CURL, CurlDeleter> curl{curl_easy_init()}) verdict = Ask(curl.get(), query);
    curl_global_cleanup();
    return verdict;
}
