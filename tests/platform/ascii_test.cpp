/*
 * Checks reading an integer from the start of a text, and changing or ignoring case for ASCII
 * letters only.
 */
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Text without digits gives 0, and values out of range stop at INT_MAX or INT_MIN.
TEST(LeadingInt, Table) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"41", 41}, {"  14", 14}, {"+3", 3}, {"-5", -5}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-", 0},
        {"99999999999999", INT_MAX}, {"-99999999999999", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::LeadingInt(c.text), c.expected) << c.text;
}

TEST(Ascii, CaseOnlyForAsciiLetters) {
    EXPECT_EQ(platform::AsciiUpper("ab-z\xE9"), "AB-Z\xE9");
    EXPECT_TRUE(platform::EqualsIgnoreCase("Quillpost", "QUILLPOST"));
    EXPECT_FALSE(platform::EqualsIgnoreCase("Quillpost", "Quillpos"));
}

}  // namespace
