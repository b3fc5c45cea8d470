// The bodies a webhook posts, made from an accepted submission by pure functions: json is the
// submission itself, {"form", "receipt", "received" (RFC 3339, UTC), "fields" [{"name",
// "value"}], "files" [{"name", "size", "sha256"}]}, with keys in that order; slack and discord
// are the message those services' incoming webhooks take, a title line and a line per field and
// file, every value escaped for the service's markup and the text cut to its limits
// (chat_text.h). Bytes that are not UTF-8 become U+FFFD in every format.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class WebhookFormat { kJson, kSlack, kDiscord };

struct WebhookField {
    std::string name;
    std::string value;
};

struct WebhookFile {
    std::string name;    // as the mail's attachment names it
    long long size = 0;  // bytes
    std::string sha256;  // lowercase hex
};

struct WebhookSubmission {
    std::optional<std::string> form;     // the form's name (FORM); none: null
    std::optional<std::string> receipt;  // the receipt number, when the form asked for one
    std::time_t received = 0;
    std::vector<WebhookField> fields;    // in the mail's listing order, directives left out
    std::vector<WebhookFile> files;
};

// "json", "slack" or "discord" in any letter case (empty: json); none for anything else.
std::optional<WebhookFormat> ParseWebhookFormat(std::string_view text);

std::string WebhookPayload(WebhookFormat format, const WebhookSubmission& submission);

std::string JsonPayload(const WebhookSubmission& submission);
std::string SlackPayload(const WebhookSubmission& submission);
std::string DiscordPayload(const WebhookSubmission& submission);
