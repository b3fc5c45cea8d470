// The webhooks' bodies from hostile form values: the input is split at zero bytes into the form's
// name, the receipt and name/value pairs (a value's length repeated to pass the chat limits when
// its first byte asks). Every body must parse as strict JSON, the slack body must keep 50
// blocks, 3,000 units a section and 40,000 in all, the discord body 2,000 units, and no escape
// may be cut in half.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "formgate/webhook/webhook_payload.h"

namespace {

std::size_t Utf16Units(const std::string& text) {
    std::size_t units = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

nlohmann::json Parsed(const std::string& body) {
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);  // strict: invalid UTF-8 fails
    if (parsed.is_discarded()) __builtin_trap();
    return parsed;
}

void CheckChatText(const std::string& text, std::size_t limit, bool backslashes) {
    if (text.empty() || Utf16Units(text) > limit) __builtin_trap();
    if (backslashes && text.ends_with("\\\u2026") && !text.ends_with("\\\\\u2026")) __builtin_trap();
    const std::size_t amp = text.rfind('&');
    if (!backslashes && amp != std::string::npos && text.compare(amp, 5, "&amp;") != 0 &&
        text.compare(amp, 4, "&lt;") != 0 && text.compare(amp, 4, "&gt;") != 0) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at <= input.size();) {
        std::size_t end = input.find('\0', at);
        if (end == std::string_view::npos) end = input.size();
        parts.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    WebhookSubmission submission;
    if (!parts.empty() && !parts[0].empty()) submission.form = parts[0];
    if (parts.size() > 1 && !parts[1].empty()) submission.receipt = parts[1];
    for (std::size_t i = 2; i + 1 < parts.size(); i += 2) {
        std::string value = parts[i + 1];
        if (!value.empty() && value[0] == '+') {
            std::string repeated;
            while (repeated.size() < 9000) repeated += value;
            value = repeated;
        }
        submission.fields.push_back({parts[i], value});
    }
    Parsed(JsonPayload(submission));
    const nlohmann::json slack = Parsed(SlackPayload(submission));
    std::size_t total = 0;
    if (slack["blocks"].size() > 50) __builtin_trap();
    for (const auto& block : slack["blocks"]) {
        const std::string text = block["text"]["text"];
        CheckChatText(text, 3000, false);
        total += Utf16Units(text);
    }
    if (total > 40000) __builtin_trap();
    CheckChatText(slack["text"], 3000, false);
    CheckChatText(Parsed(DiscordPayload(submission))["content"], 2000, true);
    return 0;
}
