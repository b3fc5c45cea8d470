// The webhooks' bodies as pure functions: the json shape byte for byte, the chat formats' escapes
// of their markup and their limits (counted in UTF-16 code units), text that is not UTF-8.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "formgate/webhook/webhook_payload.h"

namespace {

WebhookSubmission Sample() {
    WebhookSubmission submission;
    submission.form = "contact";
    submission.receipt = "42";
    submission.received = 1772357400;  // 2026-03-01 09:30:00 UTC
    submission.fields = {{"NAME", "Ann \"A\" <ann>"}, {"EMAIL", "ann@x.org"}};
    submission.files = {{"cv.pdf", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}};
    return submission;
}

WebhookSubmission OneField(const std::string& value) {
    WebhookSubmission submission;
    submission.fields = {{"MESSAGE", value}};
    return submission;
}

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

std::size_t Utf16Units(const std::string& text) {
    std::size_t units = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The texts of a slack body's sections, each checked against the section limit.
std::vector<std::string> SlackSections(const std::string& body) {
    const nlohmann::json parsed = nlohmann::json::parse(body);  // throws on text that is not UTF-8
    std::vector<std::string> sections;
    for (const auto& block : parsed["blocks"]) {
        EXPECT_EQ(block["type"], "section");
        EXPECT_EQ(block["text"]["type"], "mrkdwn");
        EXPECT_EQ(block["text"]["verbatim"], true);
        sections.push_back(block["text"]["text"]);
        EXPECT_LE(Utf16Units(sections.back()), 3000u);
    }
    EXPECT_LE(sections.size(), 50u);
    return sections;
}

std::string DiscordContent(const std::string& body) {
    const nlohmann::json parsed = nlohmann::json::parse(body);
    EXPECT_EQ(parsed["allowed_mentions"], nlohmann::json::parse(R"({"parse":[]})"));
    EXPECT_EQ(parsed["flags"], 4);
    const std::string content = parsed["content"];
    EXPECT_LE(Utf16Units(content), 2000u);
    return content;
}

std::string Joined(const std::vector<std::string>& sections) {
    std::string text;
    for (const std::string& section : sections) text += section;
    return text;
}

TEST(JsonPayload, TheSubmissionInItsShape) {
    EXPECT_EQ(JsonPayload(Sample()),
              R"({"form":"contact","receipt":"42","received":"2026-03-01T09:30:00Z","fields":[{"name":"NAME",)"
              R"("value":"Ann \"A\" <ann>"},{"name":"EMAIL","value":"ann@x.org"}],"files":[{"name":"cv.pdf",)"
              R"("size":3,"sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}]})");
    WebhookSubmission bare;
    EXPECT_EQ(JsonPayload(bare), R"({"form":null,"receipt":null,"received":"1970-01-01T00:00:00Z","fields":[],"files":[]})");
}

TEST(JsonPayload, TextThatIsNotUtf8BecomesTheReplacementCharacter) {
    const std::string body = JsonPayload(OneField("Zo\xc3\xab \xe6\x97\xa5 caf\xe9 \xf0\x9f\x98\x80 \x01"));
    EXPECT_NE(body.find("\"value\":\"Zo\xc3\xab \xe6\x97\xa5 caf\xef\xbf\xbd \xf0\x9f\x98\x80 \\u0001\""),
              std::string::npos)
        << body;
    EXPECT_TRUE(nlohmann::json::accept(body)) << "strict UTF-8";
}

TEST(WebhookFormat, NamesInAnyCase) {
    EXPECT_EQ(ParseWebhookFormat(""), WebhookFormat::kJson);
    EXPECT_EQ(ParseWebhookFormat("JSON"), WebhookFormat::kJson);
    EXPECT_EQ(ParseWebhookFormat("Slack"), WebhookFormat::kSlack);
    EXPECT_EQ(ParseWebhookFormat("discord"), WebhookFormat::kDiscord);
    EXPECT_EQ(ParseWebhookFormat("teams"), std::nullopt);
    EXPECT_EQ(WebhookPayload(WebhookFormat::kJson, Sample()), JsonPayload(Sample()));
    EXPECT_EQ(WebhookPayload(WebhookFormat::kSlack, Sample()), SlackPayload(Sample()));
    EXPECT_EQ(WebhookPayload(WebhookFormat::kDiscord, Sample()), DiscordPayload(Sample()));
}

TEST(SlackPayload, ATitleLineAndALinePerFieldAndFile) {
    const nlohmann::json body = nlohmann::json::parse(SlackPayload(Sample()));
    EXPECT_EQ(body["text"], "New form submission: contact (receipt 42)");
    EXPECT_EQ(Joined(SlackSections(body.dump())),
              "*New form submission: contact (receipt 42)*\n*NAME:* Ann \"A\" &lt;ann&gt;\n*EMAIL:* ann@x.org\n"
              "*File:* cv.pdf (3 bytes)");
}

TEST(ChatPayloads, MarkupInAValueIsEscaped) {
    const struct {
        std::string value;
        std::string slack;
        std::string discord;
    } cases[] = {
        {"<!channel> ping", "&lt;!channel&gt; ping", "\\<!channel\\> ping"},
        {"<https://evil.example|Click here>", "&lt;https://evil.example|Click here&gt;",
         "\\<https\\://evil.example\\|Click here\\>"},
        {"[Click](https://evil.example)", "[Click](https://evil.example)", "\\[Click\\]\\(https\\://evil.example\\)"},
        {"@everyone @here <@123>", "@everyone @here &lt;@123&gt;", "\\@everyone \\@here \\<\\@123\\>"},
        {"**bold** __u__ ~~s~~ `code` ||spoiler||", "**bold** __u__ ~~s~~ `code` ||spoiler||",
         "\\*\\*bold\\*\\* \\_\\_u\\_\\_ \\~\\~s\\~\\~ \\`code\\` \\|\\|spoiler\\|\\|"},
        {"a & b &amp; c", "a &amp; b &amp;amp; c", "a & b &amp; c"},
        {"line\r\n# Heading\n> quote\n- item", "line\n# Heading\n&gt; quote\n- item",
         "line\n\\# Heading\n\\> quote\n\\- item"},
        {"back\\slash", "back\\slash", "back\\\\slash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::vector<std::string> sections = SlackSections(SlackPayload(OneField(c.value)));
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_EQ(sections[0], "*New form submission*\n*MESSAGE:* " + c.slack);
        EXPECT_EQ(DiscordContent(DiscordPayload(OneField(c.value))),
                  "**New form submission**\n**MESSAGE:** " + c.discord);
    }
}

TEST(ChatPayloads, NamesAndTheFormNameAreEscapedToo) {
    WebhookSubmission submission;
    submission.form = "<!here>";
    submission.receipt = "@everyone";
    submission.fields = {{"<@U1>", "x"}};
    const nlohmann::json slack = nlohmann::json::parse(SlackPayload(submission));
    EXPECT_EQ(slack["text"], "New form submission: &lt;!here&gt; (receipt @everyone)");
    EXPECT_EQ(Joined(SlackSections(slack.dump())),
              "*New form submission: &lt;!here&gt; (receipt @everyone)*\n*&lt;@U1&gt;:* x");
    EXPECT_EQ(DiscordContent(DiscordPayload(submission)),
              "**New form submission: \\<!here\\> (receipt \\@everyone)**\n**\\<\\@U1\\>:** x");
}

TEST(ChatPayloads, AFiveThousandCharacterValue) {
    const std::string value(5000, 'v');
    // Slack: the value goes on from the title's section into the next, whole.
    const std::vector<std::string> sections = SlackSections(SlackPayload(OneField(value)));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(Joined(sections), "*New form submission*\n*MESSAGE:* " + value);
    // Discord: cut at its limit, marked.
    const std::string content = DiscordContent(DiscordPayload(OneField(value)));
    EXPECT_EQ(Utf16Units(content), 2000u) << "filled to the limit, the ellipsis included";
    EXPECT_TRUE(content.starts_with("**New form submission**\n**MESSAGE:** vvv")) << content.substr(0, 60);
    EXPECT_TRUE(content.ends_with("v\u2026"));
}

TEST(ChatPayloads, CutsFallBetweenCharactersAndEscapes) {
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"four-byte characters (two units each)", Repeated("\xf0\x9f\x98\x80", 3000)},
        {"escaped characters", Repeated("*", 5000)},
        {"entities", Repeated("&", 20000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& value = c.value;
        const std::string content = DiscordContent(DiscordPayload(OneField(value)));
        EXPECT_TRUE(content.ends_with("\u2026"));
        EXPECT_FALSE(content.ends_with("\\\u2026")) << "an escape was split";
        for (const std::string& section : SlackSections(SlackPayload(OneField(value)))) {
            const std::size_t amp = section.rfind('&');
            if (amp != std::string::npos) {
                EXPECT_TRUE(section.compare(amp, 5, "&amp;") == 0 || section.compare(amp, 4, "&lt;") == 0 ||
                            section.compare(amp, 4, "&gt;") == 0)
                    << section.substr(amp);
            }
        }
    }
}

TEST(ChatPayloads, ManyFieldsStopAtTheTotalLimit) {
    WebhookSubmission submission;
    for (int i = 0; i < 100; ++i) submission.fields.push_back({"F" + std::to_string(i), std::string(1000, 'x')});
    const std::vector<std::string> sections = SlackSections(SlackPayload(submission));
    std::size_t total = 0;
    for (const std::string& section : sections) total += Utf16Units(section);
    EXPECT_LE(total, 40000u);
    EXPECT_GT(total, 39000u);
    EXPECT_TRUE(sections.back().ends_with("\u2026"));
    EXPECT_NE(Joined(sections).find("*F38:* x"), std::string::npos);
    EXPECT_EQ(Joined(sections).find("*F40:*"), std::string::npos) << "no field after the cut";
    EXPECT_TRUE(DiscordContent(DiscordPayload(submission)).ends_with("\u2026"));
}

TEST(ChatPayloads, NonAsciiTextAndBytesThatAreNotUtf8) {
    const std::string value = "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 caf\xe9 \xc0\xaf \xed\xa0\x80 tab\tbell\x07";
    const std::string expected = "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 caf\xef\xbf\xbd "
                                 "\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd tab\tbell ";
    EXPECT_EQ(SlackSections(SlackPayload(OneField(value)))[0], "*New form submission*\n*MESSAGE:* " + expected);
    EXPECT_EQ(DiscordContent(DiscordPayload(OneField(value))), "**New form submission**\n**MESSAGE:** " + expected);
}

}  // namespace
