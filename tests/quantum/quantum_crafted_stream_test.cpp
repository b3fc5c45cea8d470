// Hand-made streams: what a well-behaved encoder never produces (matches past the block, input that
// ends early or has bytes to spare, matches that reach before the folder's start into the
// zero-filled window or into the bytes an earlier folder left there), and matches at the ends of
// the slot tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/quantum/quantum_folder.h"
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
        {"nothing to produce, no output buffer", stream, 0, CODEC_OK},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(QuantumReset(handle_), CODEC_OK);
        std::vector<uint8_t> out;
        EXPECT_EQ(Decode(c.input, c.size, out), c.expected) << c.what;
        if (c.expected == CODEC_OK) {
            EXPECT_EQ(out, std::vector<uint8_t>(c.size, 'a')) << c.what;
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

// A full window, then matches at both ends of every slot table: offset 1 and the largest offset
// of each selector's position model, lengths 3, 4, 5 and 259. In memory and through three pages.
TEST(QuantumSlotExtremes, MatchesAtTheEndsOfTheSlotTablesDecode) {
    for (uint32_t bits : {10u, 13u, 16u, 21u}) {
        const uint32_t window = 1u << bits;
        QuantumEncoder encoder(bits);
        std::vector<uint8_t> expected;
        std::vector<EncodedBlock> blocks;
        while (expected.size() < window) {
            const auto size = std::min<uint32_t>(CAB_MAX_BLOCK_SIZE, window - static_cast<uint32_t>(expected.size()));
            for (uint32_t i = 0; i < size; ++i) {
                const auto byte = static_cast<uint8_t>((expected.size() * 2654435761u) >> 24);
                encoder.EncodeLiteral(byte);
                expected.push_back(byte);
            }
            blocks.push_back({encoder.FinishBlock(), size});
        }
        struct Match {
            uint32_t length;
            uint32_t offset;
        };
        const Match matches[] = {{3, 1},   {3, std::min(window, 4096u)},  {4, 1}, {4, std::min(window, 262144u)},
                                 {5, 1},   {5, window},                   {259, 1}, {259, window},
                                 {100, 7}, {37, window - 1}};
        uint32_t size = 0;
        for (const Match& match : matches) {
            encoder.EncodeMatch(match.length, match.offset);
            for (uint32_t i = 0; i < match.length; ++i) {
                expected.push_back(expected[expected.size() - match.offset]);
            }
            size += match.length;
        }
        blocks.push_back({encoder.FinishBlock(), size});

        for (bool paged : {false, true}) {
            ResetHost(paged ? HostControl{.refuseSize = window, .allocationsLeft = 2 + 3} : HostControl{});
            CodecHandle handle = nullptr;
            ASSERT_EQ(CreateQuantum(bits, &handle), CODEC_OK);
            std::vector<uint8_t> out;
            EXPECT_TRUE(AllOk(DecodeFolder(handle, blocks, out))) << bits << " bits, paged " << paged;
            EXPECT_TRUE(out == expected) << bits << " bits, paged " << paged;
            EXPECT_EQ(QuantumDestroy(handle), CODEC_OK);
            EXPECT_EQ(Record().liveAllocations, 0u);
        }
    }
}

}  // namespace
}  // namespace quantum_test
