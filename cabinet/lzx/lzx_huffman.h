// Canonical Huffman decoding tables for the LZX trees: a direct table on the top bits of the bit
// buffer, and overflow nodes walked one bit at a time for longer codes. A table is built only from
// lengths that fill the code space exactly, or that are all zero (every pattern is symbol 0, no bits).
#pragma once

#include <cstdint>

#include "cabinet/lzx/lzx_bit_reader.h"

namespace lzx {

// An entry is a leaf (symbol | length << 10) or, with kNodeFlag, the index of an overflow node,
// whose two children (for bit 0 and bit 1) are entries of the same form.
inline constexpr uint16_t kNodeFlag = 0x8000;
inline constexpr uint16_t kSymbolMask = 0x03FF;
inline constexpr uint32_t kLengthShift = 10;

template <uint32_t kSymbols, uint32_t kBits>
struct HuffmanTable {
    static constexpr uint32_t kTableBits = kBits;
    uint16_t direct[1u << kBits];
    uint16_t nodes[2 * kSymbols];
};

// Builds the table for `symbols` lengths (each 0 to 16). False when the lengths do not form a code.
bool BuildHuffmanTable(const uint8_t* lengths, uint32_t symbols, uint32_t tableBits, uint16_t* direct,
                       uint16_t* nodes);

template <typename Table>
bool BuildTable(Table& table, const uint8_t* lengths, uint32_t symbols) {
    return BuildHuffmanTable(lengths, symbols, Table::kTableBits, table.direct, table.nodes);
}

// Decodes one symbol. The caller makes sure the buffer holds at least 16 bits.
template <typename Table>
inline uint32_t DecodeSymbol(const Table& table, BitReader& reader) {
    uint32_t entry = table.direct[reader.buffer >> (64 - Table::kTableBits)];
    if (!(entry & kNodeFlag)) [[likely]] {
        reader.Skip(entry >> kLengthShift);
        return entry & kSymbolMask;
    }
    uint32_t depth = Table::kTableBits;
    do {
        uint32_t bit = static_cast<uint32_t>(reader.buffer >> (63 - depth)) & 1;
        entry = table.nodes[2 * (entry & ~kNodeFlag) + bit];
        ++depth;
    } while (entry & kNodeFlag);
    reader.Skip(depth);
    return entry;
}

}  // namespace lzx
