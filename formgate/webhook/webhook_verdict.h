// What an answer to a webhook post means, the same in the request and in the queue: a 2xx status
// is delivered; a 4xx status other than 408 (time-out) and 429 (too many requests) says the
// receiver will never take this post, as does a URL that breaks the rules; anything else (no
// answer, a redirection, 408, 429, a 5xx status) is worth another attempt.
#pragma once

#include <string>

struct WebhookAnswer;

enum class WebhookVerdict { kDelivered, kRetry, kRefused };

WebhookVerdict JudgeWebhookAnswer(const WebhookAnswer& answer);

// The answer in words for a log entry or a failed entry's reason, on one line: "HTTP 404: " and
// the first bytes of the answer (control characters shown as \xHH), or why no answer came.
std::string WebhookAnswerText(const WebhookAnswer& answer);
