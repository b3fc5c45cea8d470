// What a scripted form's Accept header asks for, and texts as JSON strings.
#include "formgate/flow/json_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AcceptPrefersJson, Table) {
    const struct {
        const char* accept;
        bool json;
    } cases[] = {
        {"application/json", true},
        {"application/json, text/plain, */*", false},  // */* gives text/html the same q: HTML
        {"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", false},  // a browser's navigation
        {"application/json;q=0.9, text/html;q=0.8", true},
        {"text/html;q=0.5, application/*", true},
        {"APPLICATION/JSON", true},
        {"text/*;q=0.2, application/json;q=0.3", true},
        {"text/html;q=0, */*", true},
        {"application/json;q=0", false},
        {"application/json;q=2", false},  // not a q value: counts as 0
        {"application/json ; charset=utf-8 ; q=1.000", true},
        {"application/jsonx", false},
        {"", false},
        {"*/*", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AcceptPrefersJson(c.accept), c.json) << c.accept;
}

TEST(JsonString, EscapesWhatJsonNeedsAndKeepsUtf8) {
    EXPECT_EQ(JsonString("plain"), "\"plain\"");
    EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsonString("line\nnext\ttab\x01"), "\"line\\nnext\\u0009tab\\u0001\"");
    EXPECT_EQ(JsonString("caf\xC3\xA9 \xE2\x82\xAC"), "\"caf\xC3\xA9 \xE2\x82\xAC\"");
    // Bytes that are not UTF-8 (Latin-1 forms, cut or overlong sequences) still give valid JSON.
    EXPECT_EQ(JsonString("caf\xE9"), "\"caf\\u00e9\"");
    EXPECT_EQ(JsonString("\xE2\x82"), "\"\\u00e2\\u0082\"");
    EXPECT_EQ(JsonString("\xC0\xAF"), "\"\\u00c0\\u00af\"");
    EXPECT_EQ(JsonString("\xED\xA0\x80"), "\"\\u00ed\\u00a0\\u0080\"");  // a surrogate
    EXPECT_EQ(JsonString(std::string("nul\0", 4)), "\"nul\\u0000\"");
}

}  // namespace
