// Cutting at a byte limit never splits a UTF-8 character; bytes that are not UTF-8 cut anywhere.
#include <gtest/gtest.h>

#include "platform/utf8_cut.h"

namespace {

// Both limit and length count bytes, not characters.
struct CutCase {
    const char* title;
    std::string text;
    std::size_t limit;
    std::size_t length;
};

TEST(Utf8Cut, CutsBetweenCharacters) {
    const std::string e = "\xC3\xAB";             // 2 bytes
    const std::string kanji = "\xE6\x9D\xB1";     // 3 bytes
    const std::string emoji = "\xF0\x9F\x98\x80";  // 4 bytes
    // With two 3-byte characters and a limit of 4, the cut falls inside the second and moves back
    // to 3. Backing up needs a lead byte whose character really spans the limit: a run of
    // continuation bytes has none, and 0xE6 followed by "b" starts no character, so those cuts
    // stay at the limit. The last text is written as two literals because "b", "c" and "d" would
    // otherwise be read as more hexadecimal digits of the escape.
    const CutCase cases[] = {
        {"short text whole", "abc", 5, 3},
        {"ASCII at the limit", "abcdef", 4, 4},
        {"inside a 2-byte letter", "a" + e, 2, 1},
        {"after a 2-byte letter", "a" + e + "b", 3, 3},
        {"inside a 3-byte character", kanji + kanji, 4, 3},
        {"inside a 4-byte character", "ab" + emoji, 5, 2},
        {"at the end of a 4-byte character", "ab" + emoji + "c", 6, 6},
        {"Latin-1 bytes", std::string(10, '\xE9'), 4, 4},
        {"stray continuation bytes", std::string(10, '\x80'), 4, 4},
        {"a lead byte without its continuation", "a\xE6" "bcd", 2, 2},
    };
    for (const CutCase& c : cases) EXPECT_EQ(platform::Utf8CutLength(c.text, c.limit), c.length) << c.title;
}

}  // namespace
