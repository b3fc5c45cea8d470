// The slot tables of the Quantum format, shared by the decoder and the test encoder: the extra
// bits and bases of the 42 position slots and the 27 length slots, and how many position slots
// each of the three position models has for a window size. All values are compile-time constants.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t kQuantumMinWindowBits = 10;
inline constexpr uint32_t kQuantumMaxWindowBits = 21;
inline constexpr uint32_t kQuantumPositionSlots = 42;
inline constexpr uint32_t kQuantumLengthSlots = 27;

// Selector 4 and 5 matches have these lengths; selector 6 lengths start at kQuantumMinLongMatch.
inline constexpr uint32_t kQuantumShortMatch = 3;
inline constexpr uint32_t kQuantumMediumMatch = 4;
inline constexpr uint32_t kQuantumMinLongMatch = 5;

// Slot bases of the selector-4 and selector-5 position models stay below these offsets.
inline constexpr uint32_t kQuantumShortMatchReach = 4096;
inline constexpr uint32_t kQuantumMediumMatchReach = 262144;

inline constexpr std::array<uint8_t, kQuantumPositionSlots> kQuantumPositionExtraBits = [] {
    std::array<uint8_t, kQuantumPositionSlots> bits{};
    for (uint32_t slot = 4; slot < kQuantumPositionSlots; ++slot) {
        bits[slot] = static_cast<uint8_t>((slot - 2) / 2);
    }
    return bits;
}();

inline constexpr std::array<uint8_t, kQuantumLengthSlots> kQuantumLengthExtraBits = [] {
    std::array<uint8_t, kQuantumLengthSlots> bits{};
    for (uint32_t slot = 6; slot < kQuantumLengthSlots - 1; ++slot) {
        bits[slot] = static_cast<uint8_t>((slot - 6) / 4 + 1);
    }
    return bits;
}();

// Each base is the sum of 2^(extra bits) over the slots below it.
template <std::size_t N>
constexpr std::array<uint32_t, N> QuantumSlotBases(const std::array<uint8_t, N>& extraBits) {
    std::array<uint32_t, N> bases{};
    for (std::size_t slot = 1; slot < N; ++slot) {
        bases[slot] = bases[slot - 1] + (uint32_t{1} << extraBits[slot - 1]);
    }
    return bases;
}

inline constexpr std::array<uint32_t, kQuantumPositionSlots> kQuantumPositionBase =
    QuantumSlotBases(kQuantumPositionExtraBits);
inline constexpr std::array<uint32_t, kQuantumLengthSlots> kQuantumLengthBase =
    QuantumSlotBases(kQuantumLengthExtraBits);

// The number of position slots whose base is below both the window size and reach.
constexpr uint32_t QuantumPositionSlotsBelow(uint32_t windowBits, uint32_t reach) {
    const uint32_t windowSize = uint32_t{1} << windowBits;
    const uint32_t limit = windowSize < reach ? windowSize : reach;
    uint32_t count = 0;
    while (count < kQuantumPositionSlots && kQuantumPositionBase[count] < limit) {
        ++count;
    }
    return count;
}
