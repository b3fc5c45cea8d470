// Several frames of one folder, and folders one after another: what runs on from frame to frame,
// what a reset clears, and the E8 translation of decoded frames.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/lzx/lzx_frame_builder.h"
#include "tests/lzx/lzx_test_support.h"

namespace {

using lzxtest::Decoder;
using lzxtest::FrameBuilder;

constexpr uint32_t kVerbatim = 1, kUncompressed = 3;

std::vector<uint8_t> Decode(Decoder& decoder, const std::vector<uint8_t>& input, uint32_t size,
                            CodecStatus expected = CODEC_OK) {
    std::vector<uint8_t> output;
    uint32_t produced = 0;
    EXPECT_EQ(decoder.Frame(input, size, output, produced), expected);
    output.resize(produced);
    return output;
}

uint32_t ValueAt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, &bytes.at(at), 4);
    return value;
}

// One verbatim block of 32768 literals, all 256 literals with 8-bit codes, ending in 'Q'.
std::vector<uint8_t> FullLiteralFrame() {
    FrameBuilder frame;
    lzxtest::Lengths main;
    for (uint32_t b = 0; b < 256; ++b) main[b] = 8;
    frame.E8Header(0).BlockHeader(kVerbatim, 32768).Trees(main, {});
    for (uint32_t i = 0; i < 32767; ++i) frame.Main(i * 7 % 256);
    return frame.Main('Q').Take();
}

// A verbatim block of three bytes made by one match with repeated offset R0.
std::vector<uint8_t> RepeatR0Frame(bool withE8Header) {
    FrameBuilder frame;
    if (withE8Header) frame.E8Header(0);
    frame.BlockHeader(kVerbatim, 3).Trees({{FrameBuilder::MatchSymbol(0, 1), 1}, {'q', 1}}, {});
    return frame.Main(FrameBuilder::MatchSymbol(0, 1)).Take();
}

TEST(LzxFolder, ResetClearsTreesAndOffsetsButKeepsTheWindow) {
    Decoder decoder(15);
    ASSERT_EQ(Decode(decoder, FullLiteralFrame(), 32768).back(), 'Q');
    ASSERT_EQ(decoder.Reset(), CODEC_OK);
    // Sent against all-zero lengths after an E8 header: decodes only if both were reset. R0 = 1
    // reaches back into the earlier folder's last byte.
    EXPECT_EQ(Decode(decoder, RepeatR0Frame(true), 3), std::vector<uint8_t>(3, 'Q'));
}

TEST(LzxFolder, ExhaustedInputFailsLaterTreeHeadersUntilReset) {
    Decoder decoder(15);
    FrameBuilder truncated;
    truncated.E8Header(0).BlockHeader(kVerbatim, 10);
    Decode(decoder, truncated.Take(), 10, CODEC_DATA_ERROR);
    // The E8 header was read; a sound block without it still fails on the kept flag.
    Decode(decoder, RepeatR0Frame(false), 3, CODEC_DATA_ERROR);
    ASSERT_EQ(decoder.Reset(), CODEC_OK);
    EXPECT_EQ(Decode(decoder, RepeatR0Frame(true), 3).size(), 3u);
}

TEST(LzxFolder, UncompressedBlockContinuesWithItsPadByteInTheNextFrame) {
    Decoder decoder(15);
    FrameBuilder first;
    first.E8Header(0).BlockHeader(kUncompressed, 5).AlignForRawBytes().Word32(1).Word32(1).Word32(1);
    EXPECT_EQ(Decode(decoder, first.Bytes({'a', 'b', 'c'}).Take(), 3), (std::vector<uint8_t>{'a', 'b', 'c'}));
    FrameBuilder second;
    second.Bytes({'d', 'e', 0xAA}).BlockHeader(kVerbatim, 2).Trees({{'f', 1}, {'g', 1}}, {}).Main('g').Main('f');
    EXPECT_EQ(Decode(decoder, second.Take(), 4), (std::vector<uint8_t>{'d', 'e', 'g', 'f'}));
}

TEST(LzxFolder, OddUncompressedBlockEndingWithItsFrameLeavesThePadToTheNextFrame) {
    Decoder decoder(15);
    FrameBuilder first;
    first.E8Header(0).BlockHeader(kUncompressed, 3).AlignForRawBytes().Word32(1).Word32(1).Word32(1);
    EXPECT_EQ(Decode(decoder, first.Bytes({'a', 'b', 'c'}).Take(), 3), (std::vector<uint8_t>{'a', 'b', 'c'}));
    FrameBuilder second;
    second.Bytes({0xAA}).BlockHeader(kVerbatim, 2).Trees({{'f', 1}, {'g', 1}}, {}).Main('f').Main('g');
    EXPECT_EQ(Decode(decoder, second.Take(), 2), (std::vector<uint8_t>{'f', 'g'}));
}

TEST(LzxFolder, FrameRunningPastTheWindowEndFails) {
    Decoder decoder(15);
    FrameBuilder first;
    first.E8Header(0).BlockHeader(kUncompressed, 40000).AlignForRawBytes().Word32(1).Word32(1).Word32(1);
    Decode(decoder, first.Bytes(std::vector<uint8_t>(100, 'a')).Take(), 100);
    Decode(decoder, std::vector<uint8_t>(32768, 'b'), 32768, CODEC_DATA_ERROR);
}

// An uncompressed frame with E8 translation size 65536, its raw bytes given.
std::vector<uint8_t> TranslatedFrame(const std::vector<uint8_t>& raw) {
    FrameBuilder frame;
    frame.E8Header(65536).BlockHeader(kUncompressed, static_cast<uint32_t>(raw.size()));
    return frame.AlignForRawBytes().Word32(1).Word32(1).Word32(1).Bytes(raw).Take();
}

void PutCall(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes.at(at) = 0xE8;
    std::memcpy(&bytes.at(at + 1), &value, 4);
}

TEST(LzxFolder, OutputIsTranslatedWithTheSizeFromTheE8Header) {
    std::vector<uint8_t> raw(1024, 0x90);
    PutCall(raw, 256, 16);
    PutCall(raw, 512, 0xFFFFFF10);
    PutCall(raw, 700, 70000);
    Decoder decoder(15);
    const std::vector<uint8_t> out = Decode(decoder, TranslatedFrame(raw), 1024);
    EXPECT_EQ(ValueAt(out, 257), 0xFFFFFF10u);
    EXPECT_EQ(ValueAt(out, 513), 0xFF10u);
    EXPECT_EQ(ValueAt(out, 701), 70000u);
}

TEST(LzxFolder, TranslationStopsAfterFrame32767) {
    constexpr uint32_t kFrame = 11, kFrames = 32769;
    std::vector<uint8_t> raw(kFrame, 0x90);
    PutCall(raw, 0, 0);
    Decoder decoder(21);
    FrameBuilder first;
    first.E8Header(65536).BlockHeader(kUncompressed, kFrame * kFrames).AlignForRawBytes();
    first.Word32(1).Word32(1).Word32(1).Bytes(raw);
    // Value 0 becomes -(P + 0), P being the frame's offset in the folder.
    EXPECT_EQ(ValueAt(Decode(decoder, first.Take(), kFrame), 1), 0u);
    for (uint32_t i = 1; i < kFrames; ++i) {
        const std::vector<uint8_t> out = Decode(decoder, raw, kFrame);
        ASSERT_EQ(out.size(), kFrame);
        const uint32_t expected = i < 32768 ? 0u - i * kFrame : 0u;
        if (i == 1 || i == 32767 || i == 32768) {
            EXPECT_EQ(ValueAt(out, 1), expected) << "frame " << i;
        }
    }
}

}  // namespace
