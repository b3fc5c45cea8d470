/*
 * Posts one JSON body to a webhook through RunHttpExchange, signed first when there is a secret.
 * PostWebhook makes the header lines, HeaderList turns them into libcurl's list, and the callback
 * attaches list and body to the prepared handle. Any HTTP status counts as an answer; status 0
 * comes with an error text when no exchange was completed.
 */
#include "formgate/http/webhook_post.h"

#include <curl/curl.h>

#include <memory>
#include <vector>

#include "formgate/http/curl_transfer.h"
#include "formgate/http/digests.h"

namespace {

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The header lines as libcurl takes them; null when memory ran out.
std::unique_ptr<curl_slist, ListDeleter> HeaderList(const std::vector<std::string>& lines) {
    std::unique_ptr<curl_slist, ListDeleter> list;
    for (const std::string& line : lines) {
        // On failure libcurl leaves the old list as it was, still owned by `list`, which frees it
        // on return.
        curl_slist* longer = curl_slist_append(list.get(), line.c_str());
        if (longer == nullptr) return nullptr;
        // From the second line on, `longer` is the same head as before. Without the release, reset
        // would free the very list it is given.
        list.release();
        list.reset(longer);
    }
    return list;
}

}  // namespace

WebhookAnswer PostWebhook(const WebhookPost& post) {
    // "Expect:" off: a body above 1 KB would otherwise wait for a "100 Continue" few receivers send.
    std::vector<std::string> lines = {"Content-Type: application/json", "Expect:"};
    if (!post.secret.empty()) {
        // One text serves both the signature and the header, so the two cannot differ.
        const std::string timestamp = std::to_string(post.timestamp);
        const std::string signature = WebhookSignature(post.secret, timestamp, post.body);
        if (signature.empty()) return {0, {}, "OpenSSL could not sign the post", false};
        lines.push_back(std::string(kTimestampHeader) + ": " + timestamp);
        lines.push_back(std::string(kSignatureHeader) + ": " + signature);
    }
    std::unique_ptr<curl_slist, ListDeleter> headers = HeaderList(lines);
    if (!headers) return {0, {}, "out of memory for the post's headers", false};
    const HttpExchange exchange =
        RunHttpExchange({post.url, post.caFile, PlainHttp::kToLoopback}, [&](CURL* curl) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // libcurl copies neither the body nor the header list; both outlive the exchange here.
            // The explicit size below lets zero bytes in the body through.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post.body.size()));
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
        });
    WebhookAnswer answer;
    if (!exchange.performed) {
        answer.error = exchange.error;
        // kUrl covers CheckedUrl's refusals and the URLs libcurl itself rejects. Other failures,
        // such as a timeout, leave this false.
        answer.refusedUrl = exchange.failedAt == HttpStage::kUrl;
        return answer;
    }
    answer.status = exchange.status;
    answer.head = exchange.answer.substr(0, kWebhookAnswerShown);
    return answer;
}
