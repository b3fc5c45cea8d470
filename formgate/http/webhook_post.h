// One post of a webhook: the JSON body by POST to the URL with the rules of curl_transfer.h (https,
// or plain http to a loopback address), signed (digests.h) when a secret is given. The URL,
// the method and the headers come from here and the caller's settings only, never from the body.
// The caller judges the answer's status; the first kWebhookAnswerShown bytes come back with it.
// This header and digests.h are the interface of the formgate_http library, which keeps libcurl
// and OpenSSL.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kWebhookAnswerShown = 200;

struct WebhookPost {
    std::string url;
    std::string body;
    std::string secret;       // empty: not signed
    std::string caFile;       // empty: the system store
    long long timestamp = 0;  // of the signature: the time of the post
};

struct WebhookAnswer {
    long status = 0;         // the HTTP status; 0: no answer came (see error)
    std::string head;        // the answer's first kWebhookAnswerShown bytes, as they came
    std::string error;       // why no answer came
    bool refusedUrl = false;  // the URL itself breaks the rules: no attempt will ever be made
};

WebhookAnswer PostWebhook(const WebhookPost& post);
