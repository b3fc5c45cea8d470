// Huffman code lengths limited to a maximum, and the canonical codes for them, as the LZX trees
// need: every set of lengths built here fills the code space exactly or is all zero.
#pragma once

#include <cstdint>
#include <vector>

namespace lzxenc {

// Lengths for the given symbol frequencies, none above maxLength. No used symbol gives all zeros;
// a single used symbol gets length 1 next to a second symbol, so that the code is complete.
std::vector<uint8_t> BuildCodeLengths(const std::vector<uint32_t>& frequencies, uint32_t maxLength);

// The canonical code of each symbol (increasing length, then increasing symbol number).
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths);

}  // namespace lzxenc
