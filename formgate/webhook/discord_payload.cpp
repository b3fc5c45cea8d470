// The discord format: an incoming webhook's message of one markdown content. Discord's limit: a
// message's content at most 2,000 characters. Every character Discord's markdown gives a meaning
// (emphasis, code, spoilers, quotes, headings, lists, masked links, mentions, emoji names) is
// escaped with a backslash; "allowed_mentions" with nothing to parse keeps any mention from
// notifying anyone, and flag 4 (SUPPRESS_EMBEDS) keeps a value's address from showing a preview.
#include <nlohmann/json.hpp>

#include <string_view>

#include "formgate/webhook/chat_lines.h"
#include "formgate/webhook/chat_text.h"
#include "formgate/webhook/webhook_payload.h"

namespace {

constexpr std::size_t kContentLimit = 2000;
constexpr int kSuppressEmbeds = 1 << 2;
constexpr std::string_view kMarkdown = "\\*_~`|><#-[]()@:";

std::string DiscordEscape(char32_t c) {
    if (c < 0x80 && kMarkdown.find(static_cast<char>(c)) != std::string_view::npos) {
        return std::string("\\") + static_cast<char>(c);
    }
    return Utf8Of(c);
}

}  // namespace

std::string DiscordPayload(const WebhookSubmission& submission) {
    ChatText text(kContentLimit, kContentLimit, DiscordEscape);
    AddSubmissionLines(text, submission, "**");
    const nlohmann::ordered_json body = {{"content", text.Chunks().front()},
                                         {"allowed_mentions", {{"parse", nlohmann::ordered_json::array()}}},
                                         {"flags", kSuppressEmbeds}};
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
