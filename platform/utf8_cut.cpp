#include "platform/utf8_cut.h"

namespace platform {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces; 0 for bytes that cannot begin a sequence.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::size_t Utf8CutLength(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // Walk back over at most three continuation bytes to the lead of the character at the cut.
    std::size_t start = limit;
    while (start > 0 && limit - start < 3 && IsContinuation(static_cast<unsigned char>(text[start]))) --start;
    if (start == limit) return limit;
    std::size_t length = SequenceLength(static_cast<unsigned char>(text[start]));
    if (length < 2 || start + length <= limit) return limit;
    for (std::size_t i = start + 1; i < start + length && i < text.size(); ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[i]))) return limit;  // not UTF-8 here
    }
    return start;
}

}  // namespace platform
