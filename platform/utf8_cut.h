// Cutting a text to a byte limit without splitting a UTF-8 character: a cut that would fall inside
// a well-formed multi-byte sequence moves back to its first byte. Bytes that are not UTF-8 are
// cut at the limit, so any text can be cut and nothing beyond the limit is kept.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The length of the longest prefix of `text` of at most `limit` bytes that ends on a character
// boundary.
std::size_t Utf8CutLength(std::string_view text, std::size_t limit);

// That prefix.
inline std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
    return text.substr(0, Utf8CutLength(text, limit));
}

}  // namespace platform
