// Text helpers shared by the mail delivery: a file closed when it goes out of scope, reading a
// text file one piece of a line at a time within a limit, and splitting a text at a set of
// delimiter characters, a run of delimiters counting as one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

inline UniqueFile OpenFile(const std::string& path, const char* mode) {
    return UniqueFile(std::fopen(path.c_str(), mode));
}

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

// The text without the given characters at its start (and, for Trim, at its end).
std::string_view TrimStart(std::string_view text, std::string_view characters);
std::string_view Trim(std::string_view text, std::string_view characters);
