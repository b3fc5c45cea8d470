// Constants of the Quantum bit stream shared by the decoder and the test encoder: the registers of
// the 16-bit arithmetic coder and the meaning of the selectors that start every item.
#pragma once

#include <cstdint>

inline constexpr uint32_t kQuantumCoderTop = 0x8000;     // bit 15 of low and high
inline constexpr uint32_t kQuantumCoderSecond = 0x4000;  // bit 14, the underflow bit
inline constexpr uint32_t kQuantumCoderMask = 0xFFFF;
inline constexpr uint32_t kQuantumCodeBits = 16;  // the code register, filled at each block's start

// Selectors 0 to 3 each code a literal from one group of 64 byte values.
inline constexpr uint32_t kQuantumLiteralGroupSize = 64;
inline constexpr uint32_t kQuantumLiteralSelectors = 4;
inline constexpr uint32_t kQuantumShortMatchSelector = 4;   // length 3
inline constexpr uint32_t kQuantumMediumMatchSelector = 5;  // length 4
inline constexpr uint32_t kQuantumLongMatchSelector = 6;    // length from the length model
