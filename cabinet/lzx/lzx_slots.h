// The position slots of the LZX format: how many extra bits each slot carries, the offset base of
// each slot, and how many slots a window size uses. Constant tables shared by the decoder and the
// test encoder; a caller may rely on them holding the values of the published format.
#pragma once

#include <array>
#include <cstdint>

namespace lzx {

inline constexpr uint32_t kMinWindowBits = 15;
inline constexpr uint32_t kMaxWindowBits = 21;
inline constexpr uint32_t kMaxSlots = 52;  // room in the tables; windows up to 2^21 use 50
inline constexpr uint32_t kLiteralCount = 256;
inline constexpr uint32_t kMaxMainSymbols = kLiteralCount + 8 * kMaxSlots;  // 672
inline constexpr uint32_t kLengthSymbols = 249;
inline constexpr uint32_t kPreTreeSymbols = 20;
inline constexpr uint32_t kAlignedSymbols = 8;
inline constexpr uint32_t kMinMatch = 2;
inline constexpr uint32_t kMaxMatch = 257;
inline constexpr uint32_t kPrimaryLengths = 7;  // length headers 0-6 in the main symbol; 7 reads the length tree
inline constexpr uint32_t kMaxCodeLength = 16;

// Block types as they appear in a block header.
inline constexpr uint32_t kBlockVerbatim = 1;
inline constexpr uint32_t kBlockAligned = 2;
inline constexpr uint32_t kBlockUncompressed = 3;

constexpr uint32_t ExtraBitsOf(uint32_t slot) {
    if (slot < 4) return 0;
    if (slot < 36) return slot / 2 - 1;
    return 17;
}

inline constexpr std::array<uint32_t, kMaxSlots + 1> kSlotBase = [] {
    std::array<uint32_t, kMaxSlots + 1> base{};
    for (uint32_t s = 0; s < kMaxSlots; ++s) base[s + 1] = base[s] + (1u << ExtraBitsOf(s));
    return base;
}();

inline constexpr std::array<uint8_t, kMaxSlots> kExtraBits = [] {
    std::array<uint8_t, kMaxSlots> bits{};
    for (uint32_t s = 0; s < kMaxSlots; ++s) bits[s] = static_cast<uint8_t>(ExtraBitsOf(s));
    return bits;
}();

// The decoder adds the extra bits to base - 2, because offsets 0-2 of the formatted value stand for
// the three repeated offsets.
inline constexpr std::array<uint32_t, kMaxSlots> kSlotBaseMinus2 = [] {
    std::array<uint32_t, kMaxSlots> base{};
    for (uint32_t s = 0; s < kMaxSlots; ++s) base[s] = kSlotBase[s] - 2;
    return base;
}();

// The smallest slot count of at least 5 whose base reaches the window size.
constexpr uint32_t SlotCountFor(uint32_t windowSize) {
    uint32_t n = 5;
    while (n < kMaxSlots && kSlotBase[n] < windowSize) ++n;
    return n;
}

static_assert(kSlotBase[30] == 32768 && kSlotBase[50] == 2097152);
static_assert(SlotCountFor(1u << 15) == 30 && SlotCountFor(1u << 16) == 32 && SlotCountFor(1u << 17) == 34 &&
              SlotCountFor(1u << 18) == 36 && SlotCountFor(1u << 19) == 38 && SlotCountFor(1u << 20) == 42 &&
              SlotCountFor(1u << 21) == 50);

}  // namespace lzx
