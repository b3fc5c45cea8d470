// The text of a chat message made from a submission: lines of the service's own markup and of
// the visitor's values, each character of a value escaped for the service's markup, laid out in
// chunks of at most a chunk limit with at most a total limit in all. Both limits count UTF-16
// code units, which is never less than what a chat service counts as characters. A line that
// does not fit where the chunk stands begins the next chunk; the text that passes the total is
// cut at a character (never inside an escape or a piece of markup) and ends in "…", and no
// later line is taken. Bytes that are not UTF-8 become U+FFFD, carriage returns go, other
// control characters but the line end and the tab become blanks.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The markup form of one character of a value (the character itself, UTF-8, when it needs none).
using ChatEscape = std::string (*)(char32_t character);

// One piece of a line: the service's markup as it is, or a value to escape.
struct ChatPiece {
    std::string_view text;
    bool markup = false;
};

inline ChatPiece Markup(std::string_view text) { return {text, true}; }
inline ChatPiece Value(std::string_view text) { return {text, false}; }

class ChatText {
public:
    ChatText(std::size_t chunkLimit, std::size_t totalLimit, ChatEscape escape)
        : chunkLimit_(chunkLimit), totalLimit_(totalLimit), escape_(escape) {}

    // Adds a line; false when the text was full (the line then cut or left out).
    bool AddLine(std::initializer_list<ChatPiece> pieces);

    const std::vector<std::string>& Chunks() const { return chunks_; }

private:
    bool Fits(std::size_t units) const;  // in the chunk and the total
    bool TotalFits(std::size_t units) const;
    void StartChunk();
    void Put(std::string_view text, std::size_t units);

    std::size_t chunkLimit_;
    std::size_t totalLimit_;
    ChatEscape escape_;
    std::vector<std::string> chunks_;
    std::size_t chunkUnits_ = 0;
    std::size_t totalUnits_ = 0;
    bool full_ = false;
};

// The UTF-8 form of a character.
std::string Utf8Of(char32_t character);
