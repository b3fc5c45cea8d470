/*
 * Turns a format's name into a WebhookFormat and hands a submission to the builder of that format.
 */
#include "formgate/webhook/webhook_payload.h"

#include "platform/ascii.h"

std::optional<WebhookFormat> ParseWebhookFormat(std::string_view text) {
    if (text.empty() || platform::EqualsIgnoreCase(text, "json")) return WebhookFormat::kJson;
    if (platform::EqualsIgnoreCase(text, "slack")) return WebhookFormat::kSlack;
    if (platform::EqualsIgnoreCase(text, "discord")) return WebhookFormat::kDiscord;
    // No value rather than json, so that the caller can log the unknown name before it falls back.
    return std::nullopt;
}

std::string WebhookPayload(WebhookFormat format, const WebhookSubmission& submission) {
    switch (format) {
        case WebhookFormat::kSlack:
            return SlackPayload(submission);
        case WebhookFormat::kDiscord:
            return DiscordPayload(submission);
        case WebhookFormat::kJson:
            break;
    }
    return JsonPayload(submission);
}
