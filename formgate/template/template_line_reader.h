// Reading template lines from a text stream, whatever its line ends: LF, CR LF or a lone CR
// all end a line, and a physical line longer than the capacity is returned in pieces, so no
// character is ever lost and no line grows beyond the capacity.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

inline constexpr std::size_t kMaxTemplateLine = 8000;

// Reads the stream in blocks, which are split into lines without copying them.
class TemplateLineReader {
public:
    explicit TemplateLineReader(std::FILE* stream, std::size_t capacity = kMaxTemplateLine);

    // The next line, valid until the next call; empty at the end of the stream.
    // A line that begins with a line end is "\n"; a line ended by CR (alone or before LF) keeps
    // a "\n" in place of the CR; a line ended by a plain LF keeps nothing of it.
    std::string_view Next();

private:
    // Moves the bytes not yet handed out to the front and reads a block behind them.
    void ReadBlock();

    std::FILE* stream_;
    std::size_t capacity_;
    std::size_t size_;                // room for a line of the capacity, its line end and a block
    std::unique_ptr<char[]> buffer_;  // bytes [begin_, end_) are read and not yet handed out
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};
