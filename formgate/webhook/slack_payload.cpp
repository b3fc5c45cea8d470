// The slack format: an incoming webhook's message of mrkdwn sections. Slack's limits: a
// message's text at most 40,000 characters, a section's text at most 3,000, at most 50 blocks;
// so the text is laid out in sections of 3,000 with 40,000 in all. Slack's
// markup knows three escapes, &amp; &lt; &gt;, which keep a value from forming links, mentions
// (<!channel>, <@U123>) or quotes; "verbatim" keeps Slack from turning bare addresses and names
// into links and mentions. The emphasis marks * _ ~ ` have no escape in Slack's markup.
#include <nlohmann/json.hpp>

#include "formgate/webhook/chat_lines.h"
#include "formgate/webhook/chat_text.h"
#include "formgate/webhook/webhook_payload.h"

namespace {

constexpr std::size_t kSectionLimit = 3000;
constexpr std::size_t kTextLimit = 40000;
constexpr std::size_t kBlockLimit = 50;
// A section and the next together hold more than a section's limit, so there are at most 28.
static_assert(2 * (kTextLimit / (kSectionLimit - 2) + 1) <= kBlockLimit);

std::string SlackEscape(char32_t c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return Utf8Of(c);
    }
}

}  // namespace

std::string SlackPayload(const WebhookSubmission& submission) {
    ChatText text(kSectionLimit, kTextLimit, SlackEscape);
    AddSubmissionLines(text, submission, "*");
    // The notification's text: the title alone, without emphasis.
    ChatText title(kSectionLimit, kSectionLimit, SlackEscape);
    AddSubmissionLines(title, {submission.form, submission.receipt, submission.received, {}, {}}, "");
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (const std::string& section : text.Chunks()) {
        blocks.push_back({{"type", "section"}, {"text", {{"type", "mrkdwn"}, {"text", section}, {"verbatim", true}}}});
    }
    const nlohmann::ordered_json body = {{"text", title.Chunks().front()}, {"blocks", std::move(blocks)}};
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
