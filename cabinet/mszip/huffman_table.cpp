// Canonical Huffman decoding tables, and the symbol meanings of Deflate's three alphabets.
#include "cabinet/mszip/huffman_table.h"

namespace mszip {

namespace {

// Indexed by symbol - 257. Symbol 265 has base 11 and one extra bit, so it covers lengths 11 and
// 12.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance symbol 4 has base 5 and one extra bit, covering 5 and 6; the last one reaches 24577 +
// 8191 = 32768.
constexpr uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr auto MakeLitLenInfo() {
    std::array<TableEntry, kLitLenSymbols> info{};
    for (uint32_t s = 0; s < 256; ++s) info[s] = MakeEntry(s, kEntryLiteral, 0);
    info[256] = MakeEntry(0, kEntryEndOfBlock, 0);
    for (uint32_t s = 257; s < 286; ++s) info[s] = MakeEntry(kLengthBase[s - 257], kLengthExtra[s - 257], 0);
    // The fixed code assigns codes to these two symbols although they have no meaning, so decoding
    // one must give an invalid entry.
    info[286] = info[287] = MakeEntry(0, kEntryInvalid, 0);
    return info;
}

constexpr auto MakeDistanceInfo() {
    std::array<TableEntry, kDistanceSymbols> info{};
    for (uint32_t s = 0; s < 30; ++s) info[s] = MakeEntry(kDistanceBase[s], kDistanceExtra[s], 0);
    info[30] = info[31] = MakeEntry(0, kEntryInvalid, 0);
    return info;
}

constexpr auto MakeCodeLengthInfo() {
    std::array<TableEntry, kCodeLengthSymbols> info{};
    for (uint32_t s = 0; s < kCodeLengthSymbols; ++s) info[s] = MakeEntry(s, 0, 0);
    return info;
}

constexpr TableEntry kInvalidEntry = MakeEntry(0, kEntryInvalid, 0);

// Codes are assigned with their first bit highest, but the reader delivers the first bit lowest,
// so table indexes need the reversed code: 110 becomes 011.
uint32_t ReverseBits(uint32_t code, uint32_t length) {
    uint32_t reversed = 0;
    for (uint32_t i = 0; i < length; ++i, code >>= 1) reversed = (reversed << 1) | (code & 1);
    return reversed;
}

}  // namespace

constinit const std::array<TableEntry, kLitLenSymbols> kLitLenSymbolInfo = MakeLitLenInfo();
constinit const std::array<TableEntry, kDistanceSymbols> kDistanceSymbolInfo = MakeDistanceInfo();
constinit const std::array<TableEntry, kCodeLengthSymbols> kCodeLengthSymbolInfo = MakeCodeLengthInfo();

// Each length must be at most kMaxCodeLength and count at most kLitLenSymbols, because they index
// the local arrays unchecked. The table needs at least 2^rootBits entries, and a false result may
// leave it partly filled.
bool BuildTable(const uint8_t* lengths, uint32_t count, const TableEntry* symbolInfo, const TableShape& shape,
                TableEntry* table) {
    uint32_t lengthCount[kMaxCodeLength + 1] = {};
    for (uint32_t s = 0; s < count; ++s) ++lengthCount[lengths[s]];
    uint32_t maxLength = kMaxCodeLength;
    while (maxLength > 0 && lengthCount[maxLength] == 0) --maxLength;

    const uint32_t rootSize = 1u << shape.rootBits;
    for (uint32_t i = 0; i < rootSize; ++i) table[i] = kInvalidEntry;
    // The root is already filled with invalid entries, so an accepted empty code still fails as
    // soon as a symbol is looked up.
    if (maxLength == 0) return shape.incomplete != Incomplete::Reject;

    // Lengths 1, 2, 2 take it from 1 to 1 and then 0, a complete code.
    int32_t left = 1;  // codes still available at the current length
    for (uint32_t len = 1; len <= kMaxCodeLength; ++len) {
        left = left * 2 - static_cast<int32_t>(lengthCount[len]);
        if (left < 0) return false;  // over-subscribed
    }
    // When maxLength is 1 and codes are left over, there is exactly one symbol, with a one-bit
    // code.
    if (left > 0 && shape.incomplete != Incomplete::Accept && maxLength != 1) return false;

    // Symbols in canonical order: by code length, then by symbol value.
    uint16_t offset[kMaxCodeLength + 2] = {};
    for (uint32_t len = 1; len <= kMaxCodeLength; ++len) offset[len + 1] = offset[len] + lengthCount[len];
    uint16_t sorted[kLitLenSymbols];
    for (uint32_t s = 0; s < count; ++s)
        if (lengths[s] != 0) sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);
    const uint32_t coded = count - lengthCount[0];

    uint32_t remaining[kMaxCodeLength + 1];
    for (uint32_t len = 0; len <= kMaxCodeLength; ++len) remaining[len] = lengthCount[len];

    const uint32_t rootMask = rootSize - 1;
    uint32_t used = rootSize;
    uint32_t subPrefix = ~0u, subBase = 0, subSize = 0;
    uint32_t code = 0, codeLength = 0;
    for (uint32_t i = 0; i < coded; ++i) {
        const uint32_t symbol = sorted[i];
        const uint32_t len = lengths[symbol];
        // Lengths never decrease in sorted order, so the shift is never negative. Lengths 1, 2, 2
        // give 0, then (0 + 1) << 1 = 10, then 11.
        if (i > 0) ++code;
        code <<= (len - codeLength);
        codeLength = len;
        const uint32_t reversed = ReverseBits(code, len);
        if (len <= shape.rootBits) {
            const TableEntry entry = symbolInfo[symbol] | len;
            // The bits above the code belong to whatever follows, so each of their values gets the
            // entry: an 8-bit code in a 10-bit root fills four slots, 256 apart.
            for (uint32_t j = reversed; j < rootSize; j += 1u << len) table[j] = entry;
        } else {
            // Codes with the same first rootBits bits are consecutive in canonical order, so only
            // one subtable is open at a time.
            const uint32_t prefix = reversed & rootMask;
            if (prefix != subPrefix) {
                // The narrowest subtable that holds every code left under this prefix.
                uint32_t width = len - shape.rootBits;
                int32_t space = 1 << width;
                // The width grows while the codes left do not fill the space. With ten root bits,
                // one 11-bit code leaves 2 - 1 = 1 slot, which doubles to 2 and holds two 12-bit
                // codes, so the width is 2.
                while (width + shape.rootBits < maxLength) {
                    space -= static_cast<int32_t>(remaining[width + shape.rootBits]);
                    if (space <= 0) break;
                    ++width;
                    space <<= 1;
                }
                subSize = 1u << width;
                // Checked before the subtable is written, so nothing lands beyond the caller's
                // room.
                if (used + subSize > shape.room) return false;
                subPrefix = prefix;
                subBase = used;
                used += subSize;
                for (uint32_t j = 0; j < subSize; ++j) table[subBase + j] = kInvalidEntry;
                table[prefix] = MakeEntry(subBase, kEntrySubtable | width, shape.rootBits);
            }
            // The root bits are dropped before this entry is read, so it counts only the rest: 2
            // for a 12-bit code under a 10-bit root.
            const TableEntry entry = symbolInfo[symbol] | (len - shape.rootBits);
            for (uint32_t j = reversed >> shape.rootBits; j < subSize; j += 1u << (len - shape.rootBits))
                table[subBase + j] = entry;
        }
        --remaining[len];
    }
    return true;
}

}  // namespace mszip
