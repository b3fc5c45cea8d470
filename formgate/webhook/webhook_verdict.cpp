/*
 * Sorts a receiver's answer into delivered, refused for good or worth a retry, and words it for
 * logs and stored reasons.
 */
#include "formgate/webhook/webhook_verdict.h"

#include "formgate/http/webhook_post.h"
#include "platform/ascii.h"

WebhookVerdict JudgeWebhookAnswer(const WebhookAnswer& answer) {
    if (answer.refusedUrl) return WebhookVerdict::kRefused;
    if (answer.status >= 200 && answer.status < 300) return WebhookVerdict::kDelivered;
    // 408 (timeout) and 429 (too many requests) can pass with time, so they fall through to
    // kRetry, as do status 0, redirects and 5xx.
    if (answer.status >= 400 && answer.status < 500 && answer.status != 408 && answer.status != 429) {
        return WebhookVerdict::kRefused;
    }
    return WebhookVerdict::kRetry;
}

std::string WebhookAnswerText(const WebhookAnswer& answer) {
    if (answer.status == 0) return answer.error;
    std::string text = "HTTP " + std::to_string(answer.status);
    if (!answer.head.empty()) text += ": " + platform::ShowControls(answer.head);
    return text;
}
