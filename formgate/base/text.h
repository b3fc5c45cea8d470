// The one text module of formgate: trimming, splitting at delimiter characters (a run of them
// counting as one, so no empty item appears) and reading a text file one piece of a line at a
// time within a limit. Results are views into the text passed in, which must outlive them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Commas and blanks: the separators of field lists, referrer lists and `#` expressions.
inline constexpr std::string_view kListSeparators = ", ";
// Every character the C library counts as white space.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// The next line of the file with its line end, or its first `limit` characters when it is longer
// (the rest arrives with the next call). False at the end of the file.
bool ReadLinePiece(std::FILE* file, std::size_t limit, std::string& piece);

// Splits a text into tokens; `Rest()` is what follows the delimiter that ended the last token.
class Tokenizer {
public:
    Tokenizer(std::string_view text, std::string_view delimiters) : text_(text), delimiters_(delimiters) {}
    // False when only delimiters are left.
    bool Next(std::string_view& token);
    std::string_view Rest() const { return text_.substr(position_); }

private:
    std::string_view text_;
    std::string_view delimiters_;
    std::size_t position_ = 0;
};

// Every item of the text between runs of separators.
std::vector<std::string_view> SplitItems(std::string_view text, std::string_view separators);

// The text without the given characters at its start (and, for Trim, at its end).
std::string_view TrimStart(std::string_view text, std::string_view characters);
std::string_view Trim(std::string_view text, std::string_view characters);
