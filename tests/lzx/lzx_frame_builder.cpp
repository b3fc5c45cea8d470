/*
 * Collects one LZX frame through chained calls that all end up in bytes_. Bit-level calls pass
 * through bits_, which writes into bytes_, while Bytes and Word32 append there directly; header
 * bits therefore need AlignForRawBytes before an uncompressed block's raw data. The tree calls
 * store the code lengths they were given, and Main, Length, Aligned and Pre look their codes up in
 * them, so a tree has to come before its symbols.
 */
#include "tests/lzx/lzx_frame_builder.h"

#include "cabinet/lzx/lzx_slots.h"
#include "tools/lzx_encoder/code_lengths.h"
#include "tools/lzx_encoder/tree_writer.h"

namespace lzxtest {

namespace {

std::vector<uint8_t> Expand(const Lengths& lengths, uint32_t symbols) {
    std::vector<uint8_t> out(symbols, 0);
    for (auto [symbol, length] : lengths) out.at(symbol) = length;
    return out;
}

}  // namespace

// With 15 window bits there are 30 slots, so the main tree has 256 + 8 * 30 = 496 symbols. The
// decoder's window must match, or the tree sections differ in length.
FrameBuilder::FrameBuilder(uint32_t windowBits)
    : mainSymbols_(lzx::kLiteralCount + 8 * lzx::SlotCountFor(1u << windowBits)) {}

FrameBuilder& FrameBuilder::Bits(uint32_t value, uint32_t count) {
    bits_.Put(value, count);
    return *this;
}

FrameBuilder& FrameBuilder::E8Header(uint32_t translationSize) {
    Bits(translationSize != 0, 1);
    // The high half goes first: 65536 is sent as a 1 bit, then 0x0001, then 0x0000.
    if (translationSize != 0) Bits(translationSize >> 16, 16).Bits(translationSize & 0xFFFF, 16);
    return *this;
}

FrameBuilder& FrameBuilder::BlockHeader(uint32_t type, uint32_t size) { return Bits(type, 3).Bits(size, 24); }

FrameBuilder& FrameBuilder::Trees(const Lengths& main, const Lengths& length) {
    main_ = Expand(main, mainSymbols_);
    length_ = Expand(length, lzx::kLengthSymbols);
    // Lengths travel as differences from the previous block's, so a block that follows non-zero
    // trees needs PreTree instead.
    const std::vector<uint8_t> zeroMain(mainSymbols_, 0), zeroLength(lzx::kLengthSymbols, 0);
    lzxenc::WriteLengths(bits_, main_, zeroMain, 0, lzx::kLiteralCount);
    lzxenc::WriteLengths(bits_, main_, zeroMain, lzx::kLiteralCount, mainSymbols_);
    lzxenc::WriteLengths(bits_, length_, zeroLength, 0, lzx::kLengthSymbols);
    return *this;
}

FrameBuilder& FrameBuilder::AlignedTree(const Lengths& aligned) {
    aligned_ = Expand(aligned, lzx::kAlignedSymbols);
    for (uint8_t length : aligned_) Bits(length, 3);
    return *this;
}

FrameBuilder& FrameBuilder::PreTree(const Lengths& pre) {
    pre_ = Expand(pre, lzx::kPreTreeSymbols);
    for (uint8_t length : pre_) Bits(length, 4);
    return *this;
}

FrameBuilder& FrameBuilder::Pre(uint32_t symbol) {
    Code(pre_, symbol);
    return *this;
}

void FrameBuilder::Code(const std::vector<uint8_t>& lengths, uint32_t symbol) {
    bits_.Put(lzxenc::CanonicalCodes(lengths).at(symbol), lengths.at(symbol));
}

FrameBuilder& FrameBuilder::Main(uint32_t symbol) {
    Code(main_, symbol);
    return *this;
}

FrameBuilder& FrameBuilder::Length(uint32_t symbol) {
    Code(length_, symbol);
    return *this;
}

FrameBuilder& FrameBuilder::Aligned(uint32_t symbol) {
    Code(aligned_, symbol);
    return *this;
}

FrameBuilder& FrameBuilder::AlignForRawBytes() {
    bits_.AlignForRawBytes();
    return *this;
}

FrameBuilder& FrameBuilder::Bytes(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

FrameBuilder& FrameBuilder::Word32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
}

std::vector<uint8_t> FrameBuilder::Take() {
    // Bits still held by the writer reach bytes_ only here, so the flush precedes the copy.
    bits_.Flush();
    return bytes_;
}

}  // namespace lzxtest
