// Builds LZX frames bit by bit for the cases an encoder does not produce by itself: chosen trees,
// odd headers, broken codes, matches in awkward places.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tools/lzx_encoder/bit_writer.h"

namespace lzxtest {

// Code lengths of a tree given as symbol -> length; every other symbol has length 0.
using Lengths = std::map<uint32_t, uint8_t>;

class FrameBuilder {
public:
    explicit FrameBuilder(uint32_t windowBits = 15);

    FrameBuilder& Bits(uint32_t value, uint32_t count);
    FrameBuilder& E8Header(uint32_t translationSize);  // 0: the single 0 bit
    FrameBuilder& BlockHeader(uint32_t type, uint32_t size);
    // The three tree sections of a verbatim or aligned block, sent against all-zero previous lengths.
    FrameBuilder& Trees(const Lengths& main, const Lengths& length);
    FrameBuilder& AlignedTree(const Lengths& aligned);
    // A pre-tree written by hand: its 20 lengths, then symbols and their extra bits with Pre and Bits.
    FrameBuilder& PreTree(const Lengths& pre);
    FrameBuilder& Pre(uint32_t symbol);
    // The symbol's canonical code in the trees last given.
    FrameBuilder& Main(uint32_t symbol);
    FrameBuilder& Length(uint32_t symbol);
    FrameBuilder& Aligned(uint32_t symbol);
    // Moves to the word after an uncompressed block's header (a whole word when already aligned).
    FrameBuilder& AlignForRawBytes();
    FrameBuilder& Bytes(const std::vector<uint8_t>& bytes);
    FrameBuilder& Word32(uint32_t value);

    // The frame so far, its last word padded; the builder is used once.
    std::vector<uint8_t> Take();

    static uint32_t MatchSymbol(uint32_t slot, uint32_t lengthHeader) { return 256 + slot * 8 + lengthHeader; }

private:
    void Code(const std::vector<uint8_t>& lengths, uint32_t symbol);

    uint32_t mainSymbols_;
    std::vector<uint8_t> bytes_;
    lzxenc::BitWriter bits_{bytes_};
    std::vector<uint8_t> main_, length_, aligned_, pre_;
};

}  // namespace lzxtest
