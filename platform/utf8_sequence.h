// Where a well-formed UTF-8 character lies: the length of the sequence at the start of a text,
// judged strictly (no overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The length of the valid UTF-8 sequence of two to four bytes at the start of `text`, or 0 (an
// ASCII byte, a byte that is not UTF-8, or a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view text);

}  // namespace platform
