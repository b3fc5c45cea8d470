// The state of one LZX decoder instance: the window with its mirror, the trees, the repeated
// offsets, the current block and the E8 translation counters. Everything a folder needs is
// allocated once with the instance; decoding a frame allocates nothing.
#pragma once

#include <cstdint>

#include "cabinet/lzx/lzx_bit_reader.h"
#include "cabinet/lzx/lzx_huffman.h"
#include "cabinet/lzx/lzx_slots.h"

namespace lzx {

// A match copies at most kMaxMatch bytes, so a mirror of the window's first kMaxMatch bytes after
// its end lets a match read past the end without reducing each index modulo the window size.
inline constexpr uint32_t kMirrorBytes = kMaxMatch;
inline constexpr uint32_t kWindowSlack = kMirrorBytes + 4;

struct State {
    uint8_t* window;  // windowSize + kWindowSlack bytes
    uint32_t windowSize;
    uint32_t windowMask;
    uint32_t windowPos;
    uint32_t slotCount;
    uint32_t mainSymbols;  // 256 + 8 * slotCount
    uint32_t r0, r1, r2;

    uint8_t mainLengths[kMaxMainSymbols];
    uint8_t mainPrevious[kMaxMainSymbols];
    HuffmanTable<kMaxMainSymbols, 10> mainTable;
    uint8_t lengthLengths[kLengthSymbols];
    uint8_t lengthPrevious[kLengthSymbols];
    HuffmanTable<kLengthSymbols, 8> lengthTable;
    uint8_t alignedLengths[kAlignedSymbols];
    HuffmanTable<kAlignedSymbols, 7> alignedTable;
    HuffmanTable<kPreTreeSymbols, 8> preTable;

    BitReader reader;
    uint32_t blockType;       // 0 none yet, else kBlockVerbatim, kBlockAligned or kBlockUncompressed
    uint32_t blockSize;       // as read from the header
    uint32_t blockRemaining;  // bytes of the block still to decode
    bool headerNext;
    bool headerPending;  // the folder's E8 header has not been read yet
    bool inputExhausted;

    uint32_t translationSize;  // T; 0 means off
    uint32_t e8Position;       // P
    uint32_t frameCount;
};

// Sets the window size (a power of two from 2^15 to 2^21) and the slot count; the window itself
// is allocated by the caller.
void InitState(State& state, uint8_t* window, uint32_t windowSize);
// Back to the start of a folder; the window's bytes stay.
void ResetState(State& state);
// Decodes exactly `size` bytes of one frame into `output`. False on any data error.
bool DecodeFrame(State& state, const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t size);

// Decodes `count` bytes of the current verbatim, aligned or uncompressed block into the window.
bool DecodeCompressedRun(State& state, uint32_t count);
bool DecodeUncompressedRun(State& state, uint32_t count);

}  // namespace lzx
