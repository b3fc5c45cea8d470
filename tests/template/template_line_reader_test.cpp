/*
 * Checks how TemplateLineReader cuts a stream into lines at LF, CR, CR LF and a maximum length.
 * Lines gathers all that the reader returns for a string of bytes. Tables pin down the rules on
 * small inputs, and then random streams are compared with ReferenceLines, a plain restatement of
 * the same rules.
 */
#include "formgate/template/template_line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(std::string bytes, std::size_t capacity = kMaxTemplateLine) {
    std::vector<std::string> lines;
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
    TemplateLineReader reader(stream, capacity);
    // An empty view means the end of the stream. That is why a blank line has to arrive as "\n":
    // returned as "", it would end the loop early.
    for (std::string_view line = reader.Next(); !line.empty(); line = reader.Next()) lines.emplace_back(line);
    std::fclose(stream);
    return lines;
}

TEST(TemplateLineReader, LineEnds) {
    using Lines_ = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string bytes;
        Lines_ expected;
    } cases[] = {
        {"line feed is not stored", "a\nb\n", {"a", "b"}},
        {"last line without line end", "a\nb", {"a", "b"}},
        {"CR LF becomes one line feed", "a\r\nb", {"a\n", "b"}},
        {"lone CR ends a line", "a\rb", {"a\n", "b"}},
        {"CR at the end", "a\r", {"a\n"}},
        {"empty lines", "\n\n", {"\n", "\n"}},
        {"CR LF alone is an empty line", "\r\n", {"\n"}},
        {"CR alone is an empty line", "\rx", {"\n", "x"}},
        {"empty stream", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.bytes), c.expected) << c.name;
}

TEST(TemplateLineReader, LongLinesAreSplitAtTheCapacity) {
    EXPECT_EQ(Lines(std::string(10000, 'x')), (std::vector<std::string>{std::string(8000, 'x'), std::string(2000, 'x')}));
    // The line end after a full line begins the next line, an empty one.
    EXPECT_EQ(Lines("abcd\nef", 4), (std::vector<std::string>{"abcd", "\n", "ef"}));
    // The CR is stored as a line feed and fills the fourth place, yet the LF after it is still
    // swallowed and starts no line of its own.
    EXPECT_EQ(Lines("abc\r\nef", 4), (std::vector<std::string>{"abc\n", "ef"}));
}

// The rules applied a byte at a time, as the reader's reference.
std::vector<std::string> ReferenceLines(const std::string& bytes, std::size_t capacity) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size()) {
        char c = bytes[i++];
        // An LF is met here only at the start of a line, so the line is blank.
        if (c == '\n') {
            lines.push_back("\n");
            continue;
        }
        std::string line;
        for (;;) {
            if (c == '\r') {
                line += '\n';
                if (i < bytes.size() && bytes[i] == '\n') ++i;
                break;
            }
            line += c;
            // An LF is taken with the line only when there was room left. At capacity 4,
            // "abcd\nef" leaves it unread, and the next round turns it into a blank line;
            // "abc\nef" gives just "abc" and "ef".
            if (line.size() >= capacity || i == bytes.size() || bytes[i] == '\n') {
                if (line.size() < capacity && i < bytes.size()) ++i;  // the LF ends this line
                break;
            }
            c = bytes[i++];
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(TemplateLineReader, AnyMixOfLineEndsAcrossBlocksReadsAsByteByByte) {
    // Lines of every length around the reader's blocks, with every kind of line end.
    std::mt19937 random(22);
    const char alphabet[] = {'a', 'b', '\r', '\n', '%', '\0'};
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 20000)(random);
        // The weights add up to 100, so about 8 bytes in 100 are line ends. The rare zero bytes
        // check that lines are not treated as C strings.
        std::discrete_distribution<int> pick({60, 30, 3, 5, 1, 1});
        for (std::size_t i = 0; i < size; ++i) bytes += alphabet[pick(random)];
        // A third of the rounds use the default capacity; the others go down to 1, where each
        // ordinary byte fills a line.
        const std::size_t capacity = round % 3 == 0 ? kMaxTemplateLine : std::uniform_int_distribution<std::size_t>(1, 5000)(random);
        ASSERT_EQ(Lines(bytes, capacity), ReferenceLines(bytes, capacity)) << "round " << round;
    }
}

}  // namespace
