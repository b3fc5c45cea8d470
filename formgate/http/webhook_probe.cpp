/*
 * Tests whether a webhook's host can be reached without sending a request, by running
 * RunHttpExchange in connect-only mode. The target is set up as PostWebhook does it, so both apply
 * the same URL and certificate rules.
 */
#include "formgate/http/webhook_probe.h"

#include <curl/curl.h>

#include "formgate/http/curl_transfer.h"

namespace {

const char* StepName(HttpStage stage) {
    switch (stage) {
        case HttpStage::kUrl:
            return "URL";
        case HttpStage::kResolution:
            return "resolution";
        case HttpStage::kConnection:
            return "connection";
        case HttpStage::kTls:
            return "TLS";
        default:
            // kNone, left when libcurl could not start, is also named "exchange".
            return "exchange";
    }
}

}  // namespace

WebhookProbe ProbeWebhookUrl(const std::string& url, const std::string& caFile) {
    // Connected (and the TLS handshake done) is where libcurl stops with CONNECT_ONLY.
    const HttpExchange exchange = RunHttpExchange({url, caFile, PlainHttp::kToLoopback},
                                                  [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L); });
    WebhookProbe probe;
    // No HTTP status arrives in connect-only mode, so performed is what shows success.
    probe.reached = exchange.performed;
    probe.address = exchange.address;
    if (!probe.reached) {
        probe.failedStep = StepName(exchange.failedAt);
        probe.error = exchange.error;
    }
    return probe;
}
