#include "formgate/request/cgi_request.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlDecode, Table) {
    struct Case {
        const char* input;
        std::string expected;
    } cases[] = {
        {"x+y%21zz", "x y!zz"},
        {"%41%62", "Ab"},
        {"%4a%4A", "JJ"},
        {"%zz", "S"},                  // 16 * 35 + 35 = 595, mod 256 = 83
        {"%!!", std::string(1, static_cast<char>((16 * -22 - 22) & 0xFF))},
        {"100%", "100%"},              // fewer than two characters after '%': copied
        {"1%4", "1%4"},
        {"%", "%"},
        {"a%00b", "a"},                // a decoded zero byte ends the text
        {"%e9", "\xE9"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlDecode(c.input), c.expected) << c.input;
}

}  // namespace
