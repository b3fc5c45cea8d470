/*
 * Turns a list of code lengths into the two arrays that DecodeSymbol walks. The lengths are first
 * checked against the code space, then codes are handed out by length and, within a length, by
 * symbol. A code of up to tableBits bits fills every direct entry that starts with it, while a
 * longer one follows or creates a path of nodes below its prefix.
 */
#include "cabinet/lzx/lzx_huffman.h"

#include <cstring>

namespace lzx {

namespace {
constexpr uint16_t kUnset = 0xFFFF;
}

bool BuildHuffmanTable(const uint8_t* lengths, uint32_t symbols, uint32_t tableBits, uint16_t* direct,
                       uint16_t* nodes) {
    uint32_t count[17] = {};
    uint32_t space = 0;
    for (uint32_t s = 0; s < symbols; ++s) {
        if (lengths[s] > 16) return false;
        ++count[lengths[s]];
        if (lengths[s]) space += 1u << (16 - lengths[s]);
    }
    const uint32_t tableSize = 1u << tableBits;
    if (space == 0) {
        std::memset(direct, 0, tableSize * sizeof(uint16_t));  // symbol 0, length 0
        return true;
    }
    // An exact fit leaves no kUnset entry behind, which DecodeSymbol would take for a node. A
    // single 1-bit code fills only 32768 of 65536 and is rejected.
    if (space != 1u << 16) return false;

    uint32_t next[17] = {};
    // First code of each length: lengths 1, 2, 2 give next[2] = 2, so the codes are 0, 10 and 11.
    for (uint32_t len = 1; len < 16; ++len) next[len + 1] = (next[len] + count[len]) << 1;

    std::memset(direct, 0xFF, tableSize * sizeof(uint16_t));
    uint32_t nodeCount = 0;
    for (uint32_t s = 0; s < symbols; ++s) {
        const uint32_t len = lengths[s];
        if (len == 0) continue;
        const uint32_t code = next[len]++;
        if (len <= tableBits) {
            const uint32_t first = code << (tableBits - len);
            const uint16_t leaf = static_cast<uint16_t>(s | len << kLengthShift);
            for (uint32_t i = 0; i < 1u << (tableBits - len); ++i) direct[first + i] = leaf;
            continue;
        }
        uint16_t* slot = &direct[code >> (len - tableBits)];
        for (uint32_t bit = len - tableBits; bit-- > 0;) {
            if (*slot == kUnset) {
                nodes[2 * nodeCount] = nodes[2 * nodeCount + 1] = kUnset;
                *slot = static_cast<uint16_t>(kNodeFlag | nodeCount++);
            }
            slot = &nodes[2 * (*slot & ~kNodeFlag) + ((code >> bit) & 1)];
        }
        *slot = static_cast<uint16_t>(s);
    }
    return true;
}

}  // namespace lzx
