// Hand-made streams for what a well-behaved encoder never produces: matches past the block,
// input that ends early or has bytes to spare, and matches that reach before the folder's start,
// into the zero-filled window or into the bytes an earlier folder left there.
#include <gtest/gtest.h>

#include <vector>

#include "tests/quantum/quantum_test_host.h"
#include "tools/quantum_encoder/quantum_encoder.h"

namespace quantum_test {
namespace {

class QuantumCraftedStream : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHost();
        ASSERT_EQ(CreateQuantum(10, &handle_), CODEC_OK);
    }
    void TearDown() override {
        EXPECT_EQ(QuantumDestroy(handle_), CODEC_OK);
        EXPECT_EQ(Record().liveAllocations, 0u);
    }

    CodecStatus Decode(const std::vector<uint8_t>& input, uint32_t size, std::vector<uint8_t>& out) {
        out.assign(size, 0xEE);
        uint32_t outputSize = size;
        return QuantumDecompress(handle_, input.data(), static_cast<uint32_t>(input.size()), out.data(), &outputSize);
    }

    CodecHandle handle_ = nullptr;
};

// "a" then a match of ten from offset 1: eleven bytes.
std::vector<uint8_t> ElevenAs() {
    QuantumEncoder encoder(10);
    encoder.EncodeLiteral('a');
    encoder.EncodeMatch(10, 1);
    return encoder.FinishBlock();
}

TEST_F(QuantumCraftedStream, BlockEndsAndInputLengthsDecideSuccess) {
    const std::vector<uint8_t> stream = ElevenAs();
    std::vector<uint8_t> spare = stream;
    spare.insert(spare.end(), 8, 0xFF);
    const std::vector<uint8_t> shortened(stream.begin(), stream.end() - 1);
    const std::vector<uint8_t> empty;
    struct Case {
        const char* what;
        const std::vector<uint8_t>& input;
        uint32_t size;
        CodecStatus expected;
    };
    const Case cases[] = {
        {"exact input", stream, 11, CODEC_OK},
        {"spare bytes after the coded data", spare, 11, CODEC_OK},
        {"the match runs past the requested size", stream, 5, CODEC_DATA_ERROR},
        {"input ends before the last symbol is finished", shortened, 11, CODEC_DATA_ERROR},
        {"no input at all", empty, 1, CODEC_DATA_ERROR},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(QuantumReset(handle_), CODEC_OK);
        std::vector<uint8_t> out;
        EXPECT_EQ(Decode(c.input, c.size, out), c.expected) << c.what;
        if (c.expected == CODEC_OK) {
            EXPECT_EQ(out, std::vector<uint8_t>(11, 'a')) << c.what;
        }
    }
}

TEST_F(QuantumCraftedStream, AfterResetMatchesReachIntoTheEarlierFolderFromPositionZero) {
    std::vector<uint8_t> earlier(1000);
    QuantumEncoder first(10);
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        earlier[i] = static_cast<uint8_t>(i * 7 % 251 + 1);
        first.EncodeLiteral(earlier[i]);
    }
    std::vector<uint8_t> out;
    ASSERT_EQ(Decode(first.FinishBlock(), 1000, out), CODEC_OK);
    ASSERT_EQ(out, earlier);

    ASSERT_EQ(QuantumReset(handle_), CODEC_OK);
    // Fresh models in the encoder: the decoder's must be back at their start too.
    QuantumEncoder second(10);
    second.EncodeMatch(16, 1024);  // total 0: the window's first bytes
    second.EncodeMatch(8, 24);     // never written: zeros
    ASSERT_EQ(Decode(second.FinishBlock(), 24, out), CODEC_OK);
    std::vector<uint8_t> expected(earlier.begin(), earlier.begin() + 16);
    expected.insert(expected.end(), 8, 0);
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace quantum_test
