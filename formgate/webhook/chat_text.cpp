#include "formgate/webhook/chat_text.h"

namespace {

constexpr std::string_view kEllipsis = "\u2026";  // one unit

std::size_t Utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (unsigned char byte : utf8) {
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;  // a four-byte character is a surrogate pair
    }
    return units;
}

// The next character of well-formed UTF-8 at `at`, or U+FFFD for one byte that is not.
char32_t NextCharacter(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 1) return text[at++];
    char32_t character = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool wellFormed = length != 0 && at + length <= text.size();
    for (std::size_t i = 1; wellFormed && i < length; ++i) {
        wellFormed = (byte(at + i) & 0xC0) == 0x80;
        character = (character << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters either.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    wellFormed = wellFormed && character >= kLeast[length] && character <= 0x10FFFF &&
                 (character < 0xD800 || character > 0xDFFF);
    if (!wellFormed) {
        ++at;
        return 0xFFFD;
    }
    at += length;
    return character;
}

}  // namespace

std::string Utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Room is always kept for the ellipsis, in the chunk and in the total.
bool ChatText::Fits(std::size_t units) const {
    return chunkUnits_ + units + 1 <= chunkLimit_ && TotalFits(units);
}

bool ChatText::TotalFits(std::size_t units) const { return totalUnits_ + units + 1 <= totalLimit_; }

void ChatText::StartChunk() {
    chunks_.emplace_back();
    chunkUnits_ = 0;
}

void ChatText::Put(std::string_view text, std::size_t units) {
    chunks_.back() += text;
    chunkUnits_ += units;
    totalUnits_ += units;
}

namespace {

// Hands each atom of the line to `take` (the text of a piece of markup, or one character of a
// value in its escaped form, with its units) until `take` returns false.
template <typename Take>
void ForEachAtom(std::initializer_list<ChatPiece> pieces, ChatEscape escape, Take&& take) {
    for (const ChatPiece& piece : pieces) {
        if (piece.markup) {
            if (!take(piece.text, Utf16Units(piece.text))) return;
            continue;
        }
        for (std::size_t at = 0; at < piece.text.size();) {
            char32_t c = NextCharacter(piece.text, at);
            if (c == '\r') continue;
            if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) c = ' ';
            const std::string text = escape(c);
            if (!take(text, Utf16Units(text))) return;
        }
    }
}

}  // namespace

bool ChatText::AddLine(std::initializer_list<ChatPiece> pieces) {
    if (full_) return false;
    // The line's length matters only up to the total limit, so a huge value is not walked twice.
    std::size_t lineUnits = 0;
    ForEachAtom(pieces, escape_, [&](std::string_view, std::size_t units) {
        lineUnits += units;
        return lineUnits <= totalLimit_;
    });
    if (chunks_.empty()) {
        StartChunk();
    } else if (chunkUnits_ > 0) {
        // A line that would fit a chunk of its own, and the total, goes whole into the next chunk.
        if (!Fits(1 + lineUnits) && lineUnits + 1 < chunkLimit_ && TotalFits(1 + lineUnits)) {
            StartChunk();
        } else if (Fits(1)) {
            Put("\n", 1);
        }
    }
    ForEachAtom(pieces, escape_, [&](std::string_view text, std::size_t units) {
        if (!Fits(units) && chunkUnits_ > 0 && TotalFits(units)) StartChunk();
        if (!Fits(units)) {
            Put(kEllipsis, 1);
            full_ = true;
            return false;
        }
        Put(text, units);
        return true;
    });
    return !full_;
}
