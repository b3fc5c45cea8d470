// Decoding tables for Deflate's canonical Huffman codes: a first-level table indexed by the next
// rootBits input bits, whose entries give a symbol directly or point to a second-level table.
// Tables are built into caller-provided room; building never allocates.
#pragma once

#include <array>
#include <cstdint>

namespace mszip {

// An entry: bits 0-7 the input bits it consumes, bits 8-15 its flags, bits 16-31 its value.
using TableEntry = uint32_t;

// Flags. A length or distance entry carries only its extra-bit count in the low four bits; a
// subtable entry carries the subtable's index width there and its offset as value.
inline constexpr uint32_t kEntryLiteral = 0x80;
inline constexpr uint32_t kEntrySubtable = 0x40;
inline constexpr uint32_t kEntryEndOfBlock = 0x20;
inline constexpr uint32_t kEntryInvalid = 0x10;
inline constexpr uint32_t kEntryCountMask = 0x0F;

constexpr TableEntry MakeEntry(uint32_t value, uint32_t flags, uint32_t bits) {
    return (value << 16) | (flags << 8) | bits;
}
constexpr uint32_t EntryBits(TableEntry e) { return e & 0xFF; }
constexpr uint32_t EntryFlags(TableEntry e) { return (e >> 8) & 0xFF; }
constexpr uint32_t EntryValue(TableEntry e) { return e >> 16; }

inline constexpr uint32_t kMaxCodeLength = 15;
inline constexpr uint32_t kLitLenSymbols = 288;
inline constexpr uint32_t kDistanceSymbols = 32;
inline constexpr uint32_t kCodeLengthSymbols = 19;

inline constexpr uint32_t kLitLenRootBits = 10;
inline constexpr uint32_t kDistanceRootBits = 8;
inline constexpr uint32_t kCodeLengthRootBits = 7;

// Room that any code the builder accepts fits in: a second-level table of width w holds at least
// w + 1 symbols, so it adds at most 2^w / (w + 1) entries per symbol.
inline constexpr uint32_t kLitLenTableRoom = 2560;   // 1024 + 286 * 32 / 6
inline constexpr uint32_t kDistanceTableRoom = 768;  // 256 + 30 * 128 / 8
inline constexpr uint32_t kCodeLengthTableRoom = 1u << kCodeLengthRootBits;

enum class Incomplete {
    Reject,           // only a single code of one bit may leave the code incomplete
    AcceptEmptyToo,   // as Reject, and a code with no symbols at all is accepted
    Accept,           // any incomplete code is accepted (the fixed distance code)
};

struct TableShape {
    uint32_t rootBits;
    uint32_t room;
    Incomplete incomplete;
};

// Builds the table for `count` code lengths; symbolInfo[s] is symbol s's entry without its bit
// count. Input bits that lead to no symbol give kEntryInvalid entries. False when the code is
// over-subscribed, incomplete where the shape forbids it, or does not fit the room.
bool BuildTable(const uint8_t* lengths, uint32_t count, const TableEntry* symbolInfo, const TableShape& shape,
                TableEntry* table);

// Symbol entries (without bit counts) for the literal/length, distance and code-length alphabets.
extern const std::array<TableEntry, kLitLenSymbols> kLitLenSymbolInfo;
extern const std::array<TableEntry, kDistanceSymbols> kDistanceSymbolInfo;
extern const std::array<TableEntry, kCodeLengthSymbols> kCodeLengthSymbolInfo;

}  // namespace mszip
