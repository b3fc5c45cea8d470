// What formgatectl check learns of a webhook's URL without posting anything: whether the rules
// of curl_transfer.h take it, and whether its host resolves and a connection (for https with the
// certificate verified) is made within the time limit.
#pragma once

#include <string>

struct WebhookProbe {
    bool reached = false;
    std::string address;     // the address connected to
    std::string failedStep;  // when not reached: "URL", "resolution", "connection", "TLS" or "exchange"
    std::string error;
};

WebhookProbe ProbeWebhookUrl(const std::string& url, const std::string& caFile);
