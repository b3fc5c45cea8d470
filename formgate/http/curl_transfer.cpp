/*
 * Runs one HTTP exchange through libcurl and reports how far it came. RunHttpExchange has
 * CheckedUrl parse and judge the URL, then hands that same parsed URL to the transfer, so what was
 * judged is what is fetched. During the transfer Collect gathers the answer up to the size limit,
 * and afterwards StageOf turns libcurl's code into the stage the caller sees. Failures come back
 * inside the HttpExchange.
 */
#include "formgate/http/curl_transfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <memory>

namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct Answer {
    std::string text;
    // Tells Collect's deliberate stop from a real write failure, since libcurl reports both as
    // CURLE_WRITE_ERROR.
    bool cut = false;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
    auto& answer = *static_cast<Answer*>(target);
    const std::size_t bytes = size * count;
    // With 65,000 bytes held and a block of 1,000, the first 536 are kept to reach 65,536 and the
    // answer is marked cut. An answer of exactly 65,536 bytes is not cut.
    if (answer.text.size() + bytes > kMaxAnswerBytes) {
        answer.text.append(data, kMaxAnswerBytes - answer.text.size());
        answer.cut = true;
        return 0;  // ends the transfer; the status is known by now
    }
    answer.text.append(data, bytes);
    return bytes;
}

HttpStage StageOf(CURLcode code) {
    switch (code) {
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpStage::kUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
            return HttpStage::kResolution;
        case CURLE_COULDNT_CONNECT:
            return HttpStage::kConnection;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
            return HttpStage::kTls;
        default:
            // A timeout also lands here, whichever phase it struck in.
            return HttpStage::kExchange;
    }
}

std::string UrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    // libcurl allocates the text, so it is copied and then released with curl_free. A part that
    // cannot be had gives an empty string.
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return {};
    std::string result = text;
    curl_free(text);
    return result;
}

// The parsed URL, or null with the reason when the target's rules refuse it.
std::unique_ptr<CURLU, CurlDeleter> CheckedUrl(const HttpTarget& target, std::string& error) {
    std::unique_ptr<CURLU, CurlDeleter> url{curl_url()};
    if (!url) {
        error = "libcurl could not be started";
        return nullptr;
    }
    if (curl_url_set(url.get(), CURLUPART_URL, target.url.c_str(), 0) != CURLUE_OK) {
        error = "the URL cannot be read: give it as https://host/path";
        return nullptr;
    }
    // What is not plain http is left to libcurl's protocol rule, which names what it refuses.
    if (target.plainHttp == PlainHttp::kToLoopback && UrlPart(url.get(), CURLUPART_SCHEME) == "http") {
        // libcurl gives an IPv6 host with its brackets, the form PlainHttpProblem expects.
        error = PlainHttpProblem(UrlPart(url.get(), CURLUPART_HOST));
        if (!error.empty()) return nullptr;
    }
    return url;
}

}  // namespace

std::string PlainHttpProblem(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) return {};
    in6_addr v6{};
    if (host.size() > 2 && host.front() == '[' && host.back() == ']' &&
        inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6)) {
        return {};
    }
    return "plain http is allowed only to a loopback address (127.0.0.1 or [::1]), not to '" + host +
           "': use https";
}

HttpExchange RunHttpExchange(const HttpTarget& target, const std::function<void(CURL*)>& setRequest) {
    HttpExchange exchange;
    std::unique_ptr<CURLU, CurlDeleter> url = CheckedUrl(target, exchange.error);
    if (!url) {
        exchange.failedAt = HttpStage::kUrl;
        return exchange;
    }
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        // failedAt stays kNone when libcurl cannot start, here and in the else branch below; only
        // performed and error tell of it.
        exchange.error = "libcurl could not be started";
        return exchange;
    }
    // The handle's scope ends with this if statement, so it is cleaned up before
    // curl_global_cleanup runs.
    if (std::unique_ptr<CURL, CurlDeleter> curl{curl_easy_init()}) {
        Answer answer;
        char error[CURL_ERROR_SIZE] = "";
        CURL* handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_CURLU, url.get());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, target.plainHttp == PlainHttp::kToLoopback ? "http,https" : "https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        // The empty string turns proxies off; with the option unset libcurl would look in the
        // environment.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!target.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, target.caFile.c_str());
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kHttpTimeoutMs);
        // Keeps libcurl from using signals for its timeouts, which would touch the whole process
        // and its other threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, "formgate");
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
        // Called after the shared options, so an option set again by the caller would replace the
        // one above.
        setRequest(handle);
        const CURLcode result = curl_easy_perform(handle);
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.status);
        char* address = nullptr;
        // The address belongs to the handle, so it is copied while the handle still lives.
        if (curl_easy_getinfo(handle, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address != nullptr) {
            exchange.address = address;
        }
        exchange.answer = std::move(answer.text);
        exchange.answerCut = answer.cut;
        // A cut answer counts as performed although libcurl reports a write error, because its
        // status and first 64 KB are usable.
        exchange.performed = result == CURLE_OK || (result == CURLE_WRITE_ERROR && answer.cut);
        if (!exchange.performed) {
            exchange.failedAt = StageOf(result);
            // libcurl does not fill the buffer for every failure; the general text of the code
            // then stands in.
            exchange.error = error[0] != '\0' ? error : curl_easy_strerror(result);
        }
    } else {
        exchange.error = "libcurl could not be started";
    }
    curl_global_cleanup();
    return exchange;
}
