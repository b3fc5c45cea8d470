/*
 * Feeds byte strings to ReadTemplateLine through a memory stream and compares the list of lines
 * that comes back. The helper Lines reads until the function returns 0; the tests cover the kinds
 * of line end and the cut at the capacity.
 */
#include "formgate/template/template_line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// `bytes` is taken by value because fmemopen wants a writable buffer. A return of 0 ends the loop,
// so an empty line must return something else for the lines after it to be seen.
std::vector<std::string> Lines(std::string bytes, std::size_t capacity = kMaxTemplateLine) {
    std::vector<std::string> lines;
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
    std::string line;
    while (ReadTemplateLine(line, capacity, stream) != 0) lines.push_back(line);
    std::fclose(stream);
    return lines;
}

TEST(ReadTemplateLine, LineEnds) {
    using Lines_ = std::vector<std::string>;
    // The stored text depends on the line end: "a\nb" yields "a" without its line feed, while
    // "a\rb" and "a\r\nb" yield "a\n". An empty line is stored as "\n" in each form.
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

TEST(ReadTemplateLine, LongLinesAreSplitAtTheCapacity) {
    EXPECT_EQ(Lines(std::string(10000, 'x')), (std::vector<std::string>{std::string(8000, 'x'), std::string(2000, 'x')}));
    // The line end after a full line begins the next line, an empty one.
    EXPECT_EQ(Lines("abcd\nef", 4), (std::vector<std::string>{"abcd", "\n", "ef"}));
    // Here "abc" and the one stored line feed fill the capacity of 4 exactly, so no extra empty
    // line follows as it does above.
    EXPECT_EQ(Lines("abc\r\nef", 4), (std::vector<std::string>{"abc\n", "ef"}));
}

}  // namespace
