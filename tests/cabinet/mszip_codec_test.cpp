// The MSZIP codec on its own: creation sizes, the handle's signature, and hand-made Deflate
// streams for every decoding rule and every error of the format.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "cabinet/codec.h"
#include "tests/cabinet/deflate_bits.h"
#include "tests/cabinet/memory_host.h"

namespace cabtest {
namespace {

constexpr uint32_t kBlock = CAB_MAX_BLOCK_SIZE;

// The host is declared first, so it is current before the constructor body allocates and is still
// alive when the destructor frees the handle.
struct Codec {
    MemoryHost host;
    CodecHandle handle = nullptr;
    // The 0xEE filler makes bytes that the decoder never wrote recognizable.
    std::vector<uint8_t> output = std::vector<uint8_t>(kBlock, 0xEE);

    Codec() {
        uint32_t maxBlock = kBlock, maxInput = 0;
        EXPECT_EQ(MszipCreate(&maxBlock, MemoryHost::Alloc, MemoryHost::Free, &maxInput, &handle), CODEC_OK);
    }
    ~Codec() {
        // The handle can still be null here, since a failed EXPECT in the constructor doesn't stop
        // the test.
        if (handle != nullptr) MszipDestroy(handle);
    }
    // On entry the size tells the decoder how much room there is, on return how much it produced.
    // It is set to a full block here, so what the caller had in it doesn't matter.
    CodecStatus Decode(const std::vector<uint8_t>& input, uint32_t* produced) {
        *produced = kBlock;
        return MszipDecompress(handle, input.data(), static_cast<uint32_t>(input.size()), output.data(), produced);
    }
    std::string Produced(uint32_t n) const { return std::string(output.begin(), output.begin() + n); }
};

// The input limit is the block size plus 12, as in 4096 and 4108. A request of 0 or one above
// 32768 gives 32768. The null handle pointer makes the call a size query.
TEST(MszipCreate, ClampsTheBlockSizeAndReportsTheInputSize) {
    const struct {
        uint32_t requested, block, input;
    } cases[] = {{0, 32768, 32780}, {40000, 32768, 32780}, {4096, 4096, 4108}, {32768, 32768, 32780}};
    for (const auto& c : cases) {
        MemoryHost host;
        uint32_t block = c.requested, input = 0;
        EXPECT_EQ(MszipCreate(&block, MemoryHost::Alloc, MemoryHost::Free, &input, nullptr), CODEC_OK);
        EXPECT_EQ(block, c.block) << c.requested;
        EXPECT_EQ(input, c.input) << c.requested;
        EXPECT_EQ(host.totalAllocations, 0) << "a size query allocates nothing";
    }
}

TEST(MszipCreate, FailedAllocationsLeaveNothingAllocated) {
    // Creation fails at its first allocation, then at its second. In the second round the live
    // count is 0 only if the block already obtained was given back.
    for (long allowed : {0L, 1L}) {
        MemoryHost host;
        host.allocationsLeft = allowed;
        uint32_t block = 0, input = 0;
        // Starting from a non-null value shows that the failing call itself clears the handle.
        CodecHandle handle = reinterpret_cast<CodecHandle>(1);
        EXPECT_EQ(MszipCreate(&block, MemoryHost::Alloc, MemoryHost::Free, &input, &handle), CODEC_NO_MEMORY);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(host.liveAllocations, 0);
    }
}

TEST(MszipHandle, ResetKeepsAndDestroyClearsTheSignature) {
    MemoryHost host;
    // Without this, the calls after the destroy would read freed memory. The block stays allocated
    // until the host ends, so its cleared signature can be checked.
    host.deferFrees = true;
    uint32_t block = 0, input = 0;
    CodecHandle handle = nullptr;
    ASSERT_EQ(MszipCreate(&block, MemoryHost::Alloc, MemoryHost::Free, &input, &handle), CODEC_OK);
    EXPECT_EQ(MszipReset(handle), CODEC_OK);
    EXPECT_EQ(MszipDestroy(handle), CODEC_OK);
    EXPECT_EQ(host.liveAllocations, 0);
    uint8_t out[8];
    uint32_t size = sizeof out;
    // This is a complete stream, a final fixed block holding just the end symbol, so the handle is
    // the only reason for the call to fail.
    const uint8_t in[] = {'C', 'K', 0x03, 0x00};
    EXPECT_EQ(MszipReset(handle), CODEC_BAD_HANDLE);
    EXPECT_EQ(MszipDestroy(handle), CODEC_BAD_HANDLE);
    EXPECT_EQ(MszipDecompress(handle, in, sizeof in, out, &size), CODEC_BAD_HANDLE);

    // Live memory that carries another codec's signature must be refused as well, so the check has
    // to compare the value and not just look for zero.
    uint32_t otherCodec[4] = {LZX_SIGNATURE, 0, 0, 0};
    EXPECT_EQ(MszipReset(otherCodec), CODEC_BAD_HANDLE);
}

TEST(MszipDecompress, StoredBlockGivesItsBytes) {
    Codec codec;
    uint32_t produced = 0;
    // 0x01 is the final bit with type 0, and the rest of that byte is padding. LEN is 5 (05 00)
    // and NLEN its complement (FA FF), both low byte first.
    const std::vector<uint8_t> input = {'C', 'K', 0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(codec.Decode(input, &produced), CODEC_OK);
    EXPECT_EQ(produced, 5u);
    EXPECT_EQ(codec.Produced(produced), "hello");
}

TEST(MszipDecompress, DistanceOneRepeatsTheLiteral) {
    Codec codec;
    DeflateBits bits;
    // Symbol 264 is length 10 and distance code 0 is distance 1. The copy overlaps its own output,
    // so each byte must be written before the next is read: one literal and ten copies make 11.
    bits.Header(true, 1).FixedSymbol('A').FixedSymbol(264).FixedDistance(0).FixedSymbol(256);
    uint32_t produced = 0;
    ASSERT_EQ(codec.Decode(bits.Finish(), &produced), CODEC_OK);
    EXPECT_EQ(codec.Produced(produced), std::string(11, 'A'));
}

TEST(MszipDecompress, MatchReachesIntoThePreviousBlock) {
    Codec codec;
    // LEN is 0x8000, a whole block of 32768 bytes, with NLEN 0x7FFF. The i / 251 term shifts the
    // pattern as it goes, so it doesn't simply repeat every 256 bytes.
    std::vector<uint8_t> first = {'C', 'K', 0x01, 0x00, 0x80, 0xFF, 0x7F};
    for (uint32_t i = 0; i < kBlock; ++i) first.push_back(static_cast<uint8_t>(i * 7 + i / 251));
    uint32_t produced = 0;
    ASSERT_EQ(codec.Decode(first, &produced), CODEC_OK);
    ASSERT_EQ(produced, kBlock);
    // This has to be copied now, because the second decode writes over the start of the same
    // output buffer.
    const std::vector<uint8_t> previous(codec.output.end() - 100, codec.output.end());

    // Length 100 is symbol 279 with extra 1; distance 100 is code 13 with extra 3.
    DeflateBits bits;
    // Symbol 279 starts at length 99 and code 13 at distance 97, which gives 99 + 1 and 97 + 3.
    // Nothing comes before the match in this block, so all 100 bytes come from the end of the
    // previous one.
    bits.Header(true, 1).FixedSymbol(279).Bits(1, 4).FixedDistance(13).Bits(3, 5).FixedSymbol(256);
    ASSERT_EQ(codec.Decode(bits.Finish(), &produced), CODEC_OK);
    ASSERT_EQ(produced, 100u);
    EXPECT_EQ(std::vector<uint8_t>(codec.output.begin(), codec.output.begin() + 100), previous);
}

TEST(MszipDecompress, StopsWhenTheOutputIsFull) {
    Codec codec;
    DeflateBits bits;
    // Symbol 284 with extra 0 is length 227, so the stream holds 228 bytes for a room of 10. A
    // full output ends the block with success, not with an error.
    bits.Header(true, 1).FixedSymbol('x').FixedSymbol(284).Bits(0, 5).FixedDistance(0).FixedSymbol(256);
    // Decode() would set the room to a whole block, so the codec is called directly.
    uint32_t produced = 10;
    const std::vector<uint8_t> input = bits.Finish();
    ASSERT_EQ(MszipDecompress(codec.handle, input.data(), static_cast<uint32_t>(input.size()), codec.output.data(),
                              &produced),
              CODEC_OK);
    EXPECT_EQ(produced, 10u);
    EXPECT_EQ(codec.output[10], 0xEE) << "nothing is written past the room";
}

// A dynamic block whose code lengths are sent with a code-length code that gives symbols 0-12
// and 16-18 four bits each, followed by `tail` (the block's symbols).
std::vector<uint8_t> DynamicBlock(const std::map<int, int>& litLen, const std::map<int, int>& distance,
                                  int hdist, const std::vector<std::pair<int, int>>& lengthSymbols = {},
                                  int emptyBlocksBefore = 0) {
    DeflateBits bits;
    // A block of one nine-bit literal (19 bits) and empty blocks (10 bits each) shift what follows.
    if (emptyBlocksBefore > 0) bits.Header(false, 1).FixedSymbol(200).FixedSymbol(256);
    for (int i = 1; i < emptyBlocksBefore; ++i) bits.Header(false, 1).FixedSymbol(256);
    // The header sends HLIT 0 for 257 literal/length codes, HDIST as hdist - 1, and HCLEN 15 for
    // all 19 code-length lengths.
    bits.Header(true, 2).Bits(0, 5).Bits(static_cast<uint32_t>(hdist - 1), 5).Bits(15, 4);
    // Deflate sends the code-length lengths in this fixed order, not by symbol number.
    const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // Thirteen symbols plus three make sixteen four-bit codes, which is exactly a complete code.
    // Symbols 13 to 15 get length 0 and so have no code.
    for (int symbol : order) bits.Bits(symbol <= 12 || symbol >= 16 ? 4 : 0, 3);
    // Canonical values run on over the unused symbols, so 16, 17 and 18 become 13, 14 and 15.
    // Passing 13 to 15 would give a wrong code, which limits the lengths used in tests to 12.
    const auto clCode = [](int symbol) { return static_cast<uint32_t>(symbol <= 12 ? symbol : symbol - 3); };
    // Explicit length symbols replace both maps, and the stream ends right after them with no
    // block data. That suits only cases that fail while the lengths are read.
    if (!lengthSymbols.empty()) {
        for (auto [symbol, extra] : lengthSymbols) {
            bits.Code(clCode(symbol), 4);
            // Symbols 16, 17 and 18 carry 2, 3 and 7 extra bits for their repeat counts. For the
            // others the count is 0 and nothing is written.
            bits.Bits(static_cast<uint32_t>(extra), symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0);
        }
        return bits.Finish();
    }
    // Every length is sent singly, without repeats, and a symbol absent from the map gets 0. Only
    // symbols up to 256 are sent, so a match symbol in litLen would be lost.
    for (int s = 0; s < 257; ++s) bits.Code(clCode(litLen.count(s) ? litLen.at(s) : 0), 4);
    for (int s = 0; s < hdist; ++s) bits.Code(clCode(distance.count(s) ? distance.at(s) : 0), 4);
    const auto codes = CanonicalCodes(litLen);
    // The data is two literals and the end symbol, "AA" when decoded. A symbol that has no code is
    // left out.
    for (int symbol : {int{'A'}, int{'A'}, 256})
        if (codes.count(symbol)) bits.Code(codes.at(symbol), litLen.at(symbol));
    return bits.Finish();
}

TEST(MszipDecompress, DynamicCodes) {
    // A code is complete when the sum of 1/2^length is 1. Lengths 1 and 1 reach it, 1 and 2 stop
    // at 3/4, and three codes of length 1 come to 3/2. A single one-bit distance code is the
    // exception that passes.
    const struct {
        const char* name;
        std::map<int, int> litLen;
        std::map<int, int> distance;
        bool ok;
    } cases[] = {
        {"a single one-bit distance code is accepted", {{'A', 1}, {256, 1}}, {{0, 1}}, true},
        {"no distance code at all is accepted", {{'A', 1}, {256, 1}}, {}, true},
        {"a single two-bit distance code is incomplete", {{'A', 1}, {256, 1}}, {{0, 2}}, false},
        {"an incomplete literal/length code", {{'A', 1}, {256, 2}}, {{0, 1}}, false},
        {"an over-subscribed literal/length code", {{'A', 1}, {256, 1}, {'B', 1}}, {{0, 1}}, false},
    };
    for (const auto& c : cases) {
        Codec codec;
        uint32_t produced = 0;
        const CodecStatus status = codec.Decode(DynamicBlock(c.litLen, c.distance, 1), &produced);
        EXPECT_EQ(status, c.ok ? CODEC_OK : CODEC_DATA_ERROR) << c.name;
        if (c.ok) {
            EXPECT_EQ(codec.Produced(produced), "AA") << c.name;
        }
    }
}

TEST(MszipDecompress, DynamicHeaderAtEveryBitPosition) {
    // Blocks before it shift the dynamic header, with all 19 code-length lengths, through every
    // bit position.
    for (int before = 0; before < 9; ++before) {
        Codec codec;
        uint32_t produced = 0;
        ASSERT_EQ(codec.Decode(DynamicBlock({{'A', 1}, {256, 1}}, {{0, 1}}, 1, {}, before), &produced), CODEC_OK)
            << before;
        // The leading block adds literal 200, which is 0xC8. The string is split because the hex
        // escape would otherwise take in the following A's as digits.
        EXPECT_EQ(codec.Produced(produced), before > 0 ? "\xC8" "AA" : "AA") << before;
    }
}

TEST(MszipDecompress, DataErrors) {
    // LEN promises five bytes, but only four follow.
    std::vector<uint8_t> stored = {'C', 'K', 0x01, 0x05, 0x00, 0xFA, 0xFF, '1', '2', '3', '4'};
    // Most cases sit just past a limit. HLIT 30 means 287 codes and HDIST 30 means 31. Symbol 18
    // with extra 127 is 138 zeros, so two of them give 276 lengths where 257 + 1 are expected. The
    // over-subscribed code has three one-bit lengths.
    const struct {
        const char* name;
        std::vector<uint8_t> input;
    } cases[] = {
        {"signature CJ", {'C', 'J', 0x03, 0x00}},
        {"too short for the signature", {'C'}},
        {"block type 3", DeflateBits().Header(true, 3).Finish()},
        {"LEN and NLEN not complementary", {'C', 'K', 0x01, 0x05, 0x00, 0xFB, 0xFF, 'h', 'e', 'l', 'l', 'o'}},
        {"stored block longer than the input", stored},
        {"literal/length symbol 286", DeflateBits().Header(true, 1).FixedSymbol(286).Finish()},
        {"literal/length symbol 287", DeflateBits().Header(true, 1).FixedSymbol(287).Finish()},
        {"distance code 30", DeflateBits().Header(true, 1).FixedSymbol('a').FixedSymbol(257).FixedDistance(30).Finish()},
        {"distance code 31", DeflateBits().Header(true, 1).FixedSymbol('a').FixedSymbol(257).FixedDistance(31).Finish()},
        {"HLIT above 286", DeflateBits().Header(true, 2).Bits(30, 5).Bits(0, 5).Bits(15, 4).Finish()},
        {"HDIST above 30", DeflateBits().Header(true, 2).Bits(0, 5).Bits(30, 5).Bits(15, 4).Finish()},
        {"code-length repeat past the end", DynamicBlock({}, {}, 1, {{18, 127}, {18, 127}})},
        {"over-subscribed code-length code",
         DeflateBits().Header(true, 2).Bits(0, 5).Bits(0, 5).Bits(0, 4).Bits(1, 3).Bits(1, 3).Bits(1, 3).Bits(0, 3).Finish()},
        {"empty input after the signature runs into zero bits", {'C', 'K'}},
    };
    for (const auto& c : cases) {
        // A new codec for each case keeps the history and state of one failure out of the next.
        Codec codec;
        uint32_t produced = 0;
        EXPECT_EQ(codec.Decode(c.input, &produced), CODEC_DATA_ERROR) << c.name;
    }
}

TEST(MszipDecompress, RefusesInputAboveTheLimit) {
    Codec codec;
    // One byte above the limit of kBlock + 12. The status differs from a data error, so the test
    // tells a refusal for size from a failed decode.
    std::vector<uint8_t> input(kBlock + 13, 0);
    input[0] = 'C';
    input[1] = 'K';
    uint32_t produced = 0;
    EXPECT_EQ(codec.Decode(input, &produced), CODEC_BLOCK_TOO_BIG);
}

TEST(MszipDecompress, SmallerBlockSizeBoundsTheHistory) {
    MemoryHost host;
    // The block size is in the handle's creation, so this test builds its own handle instead of
    // using Codec, which asks for the full size.
    uint32_t block = 4096, input = 0;
    CodecHandle handle = nullptr;
    ASSERT_EQ(MszipCreate(&block, MemoryHost::Alloc, MemoryHost::Free, &input, &handle), CODEC_OK);
    std::vector<uint8_t> output(block, 0);
    // Distance 5000 (code 24, base 4097, extra 903) reaches beyond a 4,096-byte buffer.
    const std::vector<uint8_t> data =
        DeflateBits().Header(true, 1).FixedSymbol(257).FixedDistance(24).Bits(903, 11).FixedSymbol(256).Finish();
    uint32_t produced = block;
    EXPECT_EQ(MszipDecompress(handle, data.data(), static_cast<uint32_t>(data.size()), output.data(), &produced),
              CODEC_DATA_ERROR);
    MszipDestroy(handle);
}

}  // namespace
}  // namespace cabtest
