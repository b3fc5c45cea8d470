// Round trips through the test encoder and the in-memory window: every window size, sizes from
// nothing to several megabytes, blocks of odd sizes, and two folders one after the other.
#include <gtest/gtest.h>

#include <vector>

#include "cabinet/quantum/quantum_slots.h"
#include "tests/quantum/quantum_folder.h"
#include "tests/quantum/quantum_test_host.h"
#include "tools/quantum_encoder/sample_content.h"

namespace quantum_test {
namespace {

class QuantumRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { ResetHost(); }
    void TearDown() override { EXPECT_EQ(Record().liveAllocations, 0u); }
};

// Encodes data as one folder, decodes it through a fresh handle and compares every byte.
void ExpectRoundTrip(uint32_t windowBits, const std::vector<uint8_t>& data, uint32_t blockSize = CAB_MAX_BLOCK_SIZE) {
    QuantumEncoder encoder(windowBits);
    const std::vector<EncodedBlock> blocks = EncodeFolder(encoder, data, blockSize);
    CodecHandle handle = nullptr;
    ASSERT_EQ(CreateQuantum(windowBits, &handle), CODEC_OK);
    std::vector<uint8_t> out;
    EXPECT_TRUE(AllOk(DecodeFolder(handle, blocks, out))) << "window bits " << windowBits;
    EXPECT_TRUE(out == data) << "window bits " << windowBits << ", " << data.size() << " bytes";
    EXPECT_EQ(QuantumDestroy(handle), CODEC_OK);
}

TEST_F(QuantumRoundTrip, EveryWindowSizeReproducesMixedContent) {
    const std::vector<uint8_t> data = MixedContent(300000, 1);
    for (uint32_t bits = kQuantumMinWindowBits; bits <= kQuantumMaxWindowBits; ++bits) {
        ExpectRoundTrip(bits, data);
    }
}

TEST_F(QuantumRoundTrip, SizesFromNothingToSeveralMegabytes) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{32767}, std::size_t{32768},
                             std::size_t{32769}, std::size_t{3} << 20}) {
        ExpectRoundTrip(21, MixedContent(size, 2));
    }
}

TEST_F(QuantumRoundTrip, BlocksOfAnySizeUpToTheLimit) {
    const std::vector<uint8_t> data = MixedContent(100000, 3);
    for (uint32_t blockSize : {1u, 7u, 259u, 4096u, 30001u}) {
        ExpectRoundTrip(16, data, blockSize);
    }
}

// Noise, a run and text: literals in every group, long matches, and many rescales and rebuilds.
TEST_F(QuantumRoundTrip, UniformAndRepetitiveExtremes) {
    std::vector<uint8_t> every(256 * 200);
    for (std::size_t i = 0; i < every.size(); ++i) {
        every[i] = static_cast<uint8_t>(i * 131 + i / 256);
    }
    ExpectRoundTrip(14, every);
    ExpectRoundTrip(18, std::vector<uint8_t>(200000, 'x'));
}

TEST_F(QuantumRoundTrip, TwoFoldersThroughOneHandleWithResetBetween) {
    const std::vector<uint8_t> first = MixedContent(150000, 4);
    const std::vector<uint8_t> second = MixedContent(90000, 5);
    QuantumEncoder encoder(17);
    const std::vector<EncodedBlock> firstBlocks = EncodeFolder(encoder, first);
    encoder.Reset();
    const std::vector<EncodedBlock> secondBlocks = EncodeFolder(encoder, second);

    CodecHandle handle = nullptr;
    ASSERT_EQ(CreateQuantum(17, &handle), CODEC_OK);
    for (int round = 0; round < 2; ++round) {
        std::vector<uint8_t> out;
        ASSERT_EQ(QuantumReset(handle), CODEC_OK);
        EXPECT_TRUE(AllOk(DecodeFolder(handle, firstBlocks, out)));
        EXPECT_TRUE(out == first);
        out.clear();
        ASSERT_EQ(QuantumReset(handle), CODEC_OK);
        EXPECT_TRUE(AllOk(DecodeFolder(handle, secondBlocks, out)));
        EXPECT_TRUE(out == second);
    }
    EXPECT_EQ(QuantumDestroy(handle), CODEC_OK);
}

}  // namespace
}  // namespace quantum_test
