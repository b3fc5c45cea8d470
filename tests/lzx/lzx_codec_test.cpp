// The codec contract of the LZX decoder: size queries, creation and its failures, signatures,
// block size limits, destruction, and instances that allocate nothing while decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "cabinet/lzx/lzx_slots.h"
#include "tests/lzx/lzx_test_support.h"
#include "tools/lzx_encoder/sample_content.h"

namespace {

using lzxtest::CountingAlloc;
using lzxtest::CountingFree;
using lzxtest::LiveAllocations;

// Counts every request, also those that fail. Tests set it to zero just before the stretch they
// measure.
int allocCalls = 0;
void* TallyingAlloc(uint32_t size) {
    ++allocCalls;
    return CountingAlloc(size);
}

// The block size is a by-value parameter because LzxCreate takes its address; what the call writes
// there or to maxInput is dropped.
CodecStatus Create(uint32_t windowSize, CodecHandle* handle, uint32_t maxBlockSize = CAB_MAX_BLOCK_SIZE) {
    uint32_t maxInput = 0;
    LzxConfig config{windowSize, 0xDEADBEEF};
    return LzxCreate(&maxBlockSize, &config, TallyingAlloc, CountingFree, &maxInput, handle, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
}

TEST(LzxCodec, SizeQueryReportsInputSizeAndAllocatesNothing) {
    struct Row {
        uint32_t maxBlockSize, maxInputSize;
    };
    // The input limit is the block size plus 6,144 bytes: 32,768 gives 38,912, and a block size of
    // 0 leaves 6,144.
    for (Row row : {Row{32768, 38912}, Row{0, 6144}, Row{100000, 106144}}) {
        allocCalls = 0;
        uint32_t maxBlock = row.maxBlockSize, maxInput = 0;
        LzxConfig config{1u << 21, 0};
        // A null handle pointer makes this a size query.
        EXPECT_EQ(LzxCreate(&maxBlock, &config, TallyingAlloc, CountingFree, &maxInput, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr),
                  CODEC_OK);
        EXPECT_EQ(maxInput, row.maxInputSize);
        EXPECT_EQ(maxBlock, row.maxBlockSize) << "LZX takes the block size unchanged";
        EXPECT_EQ(allocCalls, 0);
    }
}

TEST(LzxCodec, SlotCountsFollowTheWindowSize) {
    // Each doubling of the window adds two slots up to 2^19; then 2^20 adds four and 2^21 adds
    // eight.
    const uint32_t expected[] = {30, 32, 34, 36, 38, 42, 50};
    for (uint32_t bits = 15; bits <= 21; ++bits) {
        EXPECT_EQ(lzx::SlotCountFor(1u << bits), expected[bits - 15]) << "window 2^" << bits;
        CodecHandle handle = nullptr;
        ASSERT_EQ(Create(1u << bits, &handle), CODEC_OK);
        EXPECT_EQ(LzxDestroy(handle), CODEC_OK);
    }
    EXPECT_EQ(LiveAllocations(), 0);
}

// Creation allocates the handle, the state and the window in that order, so letting 0, 1 or 2
// allocations succeed makes each one fail in turn. Those already made must be freed again. The
// window 3 << 15 = 98,304 lies within the range but is no power of two, and is answered with
// CODEC_NO_MEMORY rather than CODEC_BAD_CONFIG.
TEST(LzxCodec, RefusedCreationLeavesNothingAllocated) {
    struct Row {
        const char* name;
        uint32_t windowSize;
        int allocationsThatSucceed;  // -1: all
        CodecStatus status;
    };
    const Row rows[] = {
        {"window not a power of two", 3 << 15, -1, CODEC_NO_MEMORY},
        {"window below 2^15", 1 << 14, -1, CODEC_BAD_CONFIG},
        {"window above 2^21", 1 << 22, -1, CODEC_BAD_CONFIG},
        {"handle allocation fails", 1 << 15, 0, CODEC_NO_MEMORY},
        {"state allocation fails", 1 << 15, 1, CODEC_NO_MEMORY},
        {"window allocation fails", 1 << 21, 2, CODEC_NO_MEMORY},
    };
    for (const Row& row : rows) {
        lzxtest::FailAllocationsAfter(row.allocationsThatSucceed);
        // Starts as a non-null value, so finding null afterwards proves that the failed call
        // cleared it.
        CodecHandle handle = reinterpret_cast<CodecHandle>(1);
        EXPECT_EQ(Create(row.windowSize, &handle), row.status) << row.name;
        EXPECT_EQ(handle, nullptr) << row.name;
        EXPECT_EQ(LiveAllocations(), 0) << row.name;
        // Lifts the limit again, as it would otherwise carry over into later tests.
        lzxtest::FailAllocationsAfter(-1);
    }
}

// Frees nothing, so a destroyed handle can still be looked at.
std::vector<std::unique_ptr<uint8_t[]>> arena;
// Blocks stay owned by the arena until the test clears it, so reading a destroyed handle touches
// live memory. The refusal then rests on the signature alone.
void* ArenaAlloc(uint32_t size) {
    arena.push_back(std::make_unique<uint8_t[]>(size));
    return arena.back().get();
}
void ArenaFree(void*) {}

TEST(LzxCodec, ForeignOrDestroyedHandlesAreRefused) {
    uint32_t maxBlock = CAB_MAX_BLOCK_SIZE, maxInput = 0;
    LzxConfig config{1u << 15, 0};
    CodecHandle destroyed = nullptr;
    ASSERT_EQ(LzxCreate(&maxBlock, &config, ArenaAlloc, ArenaFree, &maxInput, &destroyed, nullptr, nullptr, nullptr,
                        nullptr, nullptr),
              CODEC_OK);
    ASSERT_EQ(LzxDestroy(destroyed), CODEC_OK);
    // Carries the signature of the other codec in its first word, as if a handle had been passed
    // to the wrong decoder.
    uint32_t foreign[16] = {MSZIP_SIGNATURE};
    for (CodecHandle handle : {destroyed, static_cast<CodecHandle>(foreign)}) {
        uint8_t in[4] = {}, out[4];
        uint32_t size = 4;
        EXPECT_EQ(LzxDecompress(handle, in, 4, out, &size), CODEC_BAD_HANDLE);
        EXPECT_EQ(LzxReset(handle), CODEC_BAD_HANDLE);
        EXPECT_EQ(LzxDestroy(handle), CODEC_BAD_HANDLE);
    }
    arena.clear();
}

TEST(LzxCodec, OutputLargerThanTheBlockLimitIsRefused) {
    struct Row {
        uint32_t maxBlockSize, requested;
    };
    for (Row row : {Row{32768, 32769}, Row{0, 1}, Row{1000, 0xFFFFFFFF}}) {
        lzxtest::Decoder decoder(15, row.maxBlockSize);
        // The output buffer has a single byte, so the size must be refused before anything is
        // written.
        uint8_t in[4] = {}, out[1];
        uint32_t size = row.requested;
        EXPECT_EQ(LzxDecompress(decoder.handle(), in, 4, out, &size), CODEC_BLOCK_TOO_BIG);
    }
}

// The first folder is text without translation and the second is executable content with it, so
// state shared between the instances would spoil the output of one of them.
TEST(LzxCodec, DecodingAllocatesNothingAndHandlesAreIndependent) {
    // Two folders decoded in alternation, each by its own instance.
    std::vector<std::vector<uint8_t>> data, frames[2];
    lzxenc::Options options;
    for (uint32_t i = 0; i < 2; ++i) {
        data.push_back(lzxenc::MakeContent(i ? lzxenc::Content::Executable : lzxenc::Content::Text, 200000, i));
        options.translationSize = i ? 1 << 20 : 0;
        frames[i] = lzxtest::EncodeFrames(data[i], options);
    }
    CodecHandle handles[2] = {};
    for (CodecHandle& handle : handles) ASSERT_EQ(Create(1u << 21, &handle), CODEC_OK);
    // Set to zero only after both handles exist, so that just the allocations made while decoding
    // count.
    allocCalls = 0;
    // Both folders write to this one buffer in turn. Matches that reach back into earlier frames
    // must therefore come from each decoder's own window.
    std::vector<uint8_t> output(CAB_MAX_BLOCK_SIZE);
    for (size_t f = 0; f < frames[0].size(); ++f) {
        for (uint32_t i = 0; i < 2; ++i) {
            const size_t at = f * CAB_MAX_BLOCK_SIZE;
            // The last frame is short: 200,000 bytes make six full frames and one of 3,392. Both
            // folders have the same length, so the frame count of the first serves for both.
            uint32_t size = static_cast<uint32_t>(std::min<size_t>(CAB_MAX_BLOCK_SIZE, data[i].size() - at));
            ASSERT_EQ(LzxDecompress(handles[i], frames[i][f].data(), static_cast<uint32_t>(frames[i][f].size()),
                                    output.data(), &size),
                      CODEC_OK);
            EXPECT_TRUE(std::equal(output.begin(), output.begin() + size, data[i].begin() + static_cast<std::ptrdiff_t>(at)))
                << "folder " << i << " frame " << f;
        }
    }
    EXPECT_EQ(allocCalls, 0);
    for (CodecHandle handle : handles) EXPECT_EQ(LzxDestroy(handle), CODEC_OK);
    EXPECT_EQ(LiveAllocations(), 0);
}

}  // namespace
