// Sends a tree's code lengths the way the LZX decoder reads them: as differences modulo 17
// against the previous tree's lengths, through a pre-tree of 20 symbols with runs of zeros
// (symbols 17 and 18) and runs of one value (symbol 19).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/lzx_encoder/bit_writer.h"

namespace lzxenc {

// Writes lengths[first..last) against previous[first..last).
void WriteLengths(BitWriter& writer, const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& previous,
                  uint32_t first, uint32_t last);

}  // namespace lzxenc
