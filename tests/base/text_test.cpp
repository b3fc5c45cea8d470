/*
 * Checks the text helpers on small inputs: splitting lists, taking tokens one by one, trimming,
 * and reading long lines in pieces.
 */
#include "formgate/base/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Copies the items into strings so that a whole list can be compared at once.
std::vector<std::string> Items(std::string_view text, std::string_view separators) {
    std::vector<std::string> items;
    for (std::string_view item : SplitItems(text, separators)) items.emplace_back(item);
    return items;
}

TEST(Text, SplitItemsTreatsARunOfSeparatorsAsOne) {
    using List = std::vector<std::string>;
    EXPECT_EQ(Items("a, b,,c ", kListSeparators), (List{"a", "b", "c"}));
    EXPECT_EQ(Items(" ,, ", kListSeparators), List{});
    EXPECT_EQ(Items("", kListSeparators), List{});
    EXPECT_EQ(Items("one", kListSeparators), List{"one"});
}

TEST(Text, TokenizerRestFollowsTheEndingDelimiter) {
    // The first token ends at ':', which is consumed, so Rest starts with the space after it. Next
    // skips leading delimiters, so " a: b" gives "a" and then "b", and the closing "\r\n" gives no
    // empty token.
    Tokenizer tokens("Subject: a: b\r\n", ": \r\n");
    std::string_view token;
    ASSERT_TRUE(tokens.Next(token));
    EXPECT_EQ(token, "Subject");
    EXPECT_EQ(tokens.Rest(), " a: b\r\n");
    ASSERT_TRUE(tokens.Next(token));
    EXPECT_EQ(token, "a");
    ASSERT_TRUE(tokens.Next(token));
    EXPECT_EQ(token, "b");
    EXPECT_FALSE(tokens.Next(token));
}

TEST(Text, Trim) {
    EXPECT_EQ(Trim(" \t x y \n", kWhiteSpace), "x y");
    EXPECT_EQ(Trim(" \t ", kWhiteSpace), "");
    EXPECT_EQ(TrimStart("\r\nvalue\r\n", "\r\n"), "value\r\n");
}

TEST(Text, ReadLinePieceKeepsLineEndsAndCutsLongLines) {
    char text[] = "abcdef\nxy\n";
    // The size leaves out the terminating zero byte, which would otherwise be read as one more
    // piece. With a limit of 4, "abcdef\n" comes back as "abcd" and "ef\n".
    std::FILE* file = fmemopen(text, sizeof text - 1, "r");
    ASSERT_NE(file, nullptr);
    std::string piece;
    std::vector<std::string> pieces;
    while (ReadLinePiece(file, 4, piece)) pieces.push_back(piece);
    std::fclose(file);
    EXPECT_EQ(pieces, (std::vector<std::string>{"abcd", "ef\n", "xy\n"}));
}

}  // namespace
