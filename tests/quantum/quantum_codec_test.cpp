// The codec contract of the Quantum decoder: creation limits, size queries, handle checks, the
// one-handle rule and what creation leaves behind when memory or the spill file is refused.
#include <gtest/gtest.h>

#include <cstring>

#include "cabinet/codec.h"
#include "cabinet/quantum/quantum_slots.h"
#include "tests/quantum/quantum_test_host.h"

namespace quantum_test {
namespace {

// The leak check runs before ResetHost, so a block whose free is only deferred must already be off
// the live count by then.
class QuantumCodec : public ::testing::Test {
protected:
    void SetUp() override { ResetHost(); }
    void TearDown() override {
        EXPECT_EQ(Record().liveAllocations, 0u) << "the codec leaked memory";
        ResetHost();  // releases the blocks whose frees were deferred
    }
};

// Passing no place for a handle turns QuantumCreate into a size query; maxBlockSize is read as the
// request and overwritten with the answer.
CodecStatus SizeQuery(uint32_t windowBits, uint32_t* maxBlockSize, uint32_t* maxInputSize) {
    const QuantumConfig config{windowBits, 0};
    return QuantumCreate(maxBlockSize, &config, Alloc, Free, maxInputSize, nullptr, Open, Read, Write, Close, Seek);
}

TEST_F(QuantumCodec, WindowBitsOutsideTenToTwentyOneAreRefusedEvenForSizeQuery) {
    // 9 and 22 are the nearest values outside the range; 31 is the largest shift of 1u that is
    // still defined.
    for (uint32_t bits : {0u, 9u, 22u, 31u}) {
        uint32_t maxBlockSize = 0;
        uint32_t maxInputSize = 12345;
        EXPECT_EQ(SizeQuery(bits, &maxBlockSize, &maxInputSize), CODEC_BAD_CONFIG) << bits;
        EXPECT_EQ(maxBlockSize, 0u) << "nothing is touched";
        EXPECT_EQ(maxInputSize, 12345u);
        CodecHandle handle = reinterpret_cast<CodecHandle>(1);
        EXPECT_EQ(CreateQuantum(bits, &handle), CODEC_BAD_CONFIG) << bits;
    }
    EXPECT_EQ(Record().opens, 0);
}

TEST_F(QuantumCodec, SizeQueryClampsTheBlockSizeAndAllocatesNothing) {
    struct Case {
        uint32_t requested;
        uint32_t block;
    };
    // 0 asks for the default and 40000 is over the limit, so both give 32768; 1000 is under it and
    // stays, with an input size of 1000 + 10240 = 11240.
    for (const Case& c : {Case{0, 32768}, Case{40000, 32768}, Case{32768, 32768}, Case{1000, 1000}}) {
        uint32_t maxBlockSize = c.requested;
        uint32_t maxInputSize = 0;
        EXPECT_EQ(SizeQuery(15, &maxBlockSize, &maxInputSize), CODEC_OK);
        EXPECT_EQ(maxBlockSize, c.block) << c.requested;
        EXPECT_EQ(maxInputSize, c.block + 10240) << c.requested;
    }
    EXPECT_EQ(Record().liveAllocations, 0u);
}

TEST_F(QuantumCodec, EveryWindowSizeCreatesAndDestroysWithoutTheSpillFile) {
    for (uint32_t bits = kQuantumMinWindowBits; bits <= kQuantumMaxWindowBits; ++bits) {
        CodecHandle handle = nullptr;
        ASSERT_EQ(CreateQuantum(bits, &handle), CODEC_OK) << bits;
        uint32_t signature = 0;
        std::memcpy(&signature, handle, sizeof signature);
        EXPECT_EQ(signature, QUANTUM_SIGNATURE);
        EXPECT_EQ(QuantumReset(handle), CODEC_OK);
        // Without this, the next turn of the loop would be refused with CODEC_NO_MEMORY, as just
        // one handle may live at a time.
        EXPECT_EQ(QuantumDestroy(handle), CODEC_OK);
    }
    EXPECT_EQ(Record().opens, 0);
}

TEST_F(QuantumCodec, HandlesWithoutTheQuantumSignatureAreRefused) {
    // Deferred frees keep the destroyed block readable, so that looking into it and passing it to
    // the codec again touches no freed memory.
    ResetHost({.deferFrees = true});
    CodecHandle destroyed = nullptr;
    ASSERT_EQ(CreateQuantum(12, &destroyed), CODEC_OK);
    ASSERT_EQ(QuantumDestroy(destroyed), CODEC_OK);
    uint32_t signature = 1;
    std::memcpy(&signature, destroyed, sizeof signature);
    EXPECT_EQ(signature, 0u) << "destroy clears the signature";
    alignas(8) uint32_t foreign[32] = {MSZIP_SIGNATURE};
    for (CodecHandle handle : {static_cast<CodecHandle>(nullptr), static_cast<CodecHandle>(foreign), destroyed}) {
        uint8_t out[4];
        uint32_t size = 4;
        EXPECT_EQ(QuantumDecompress(handle, out, 0, out, &size), CODEC_BAD_HANDLE);
        EXPECT_EQ(QuantumReset(handle), CODEC_BAD_HANDLE);
        // For the destroyed handle this is a second destroy, which has to stop at the signature
        // and not free the block twice.
        EXPECT_EQ(QuantumDestroy(handle), CODEC_BAD_HANDLE);
    }
}

TEST_F(QuantumCodec, BlocksLargerThanTheCreatedLimitAreRefused) {
    CodecHandle handle = nullptr;
    uint32_t maxBlockSize = 1000;
    uint32_t maxInputSize = 0;
    const QuantumConfig config{12, 0};
    ASSERT_EQ(
        QuantumCreate(&maxBlockSize, &config, Alloc, Free, &maxInputSize, &handle, Open, Read, Write, Close, Seek),
        CODEC_OK);
    uint8_t buffer[2] = {};
    // One more than this handle's limit yet far below 32768, so the created limit is what refuses
    // it. The buffer holds two bytes, so the check has to come before any output.
    uint32_t size = 1001;
    EXPECT_EQ(QuantumDecompress(handle, buffer, 2, buffer, &size), CODEC_BLOCK_TOO_BIG);
    EXPECT_EQ(size, 1001u) << "the output size is not written back";
    EXPECT_EQ(QuantumDestroy(handle), CODEC_OK);
}

// The decoder state is process-wide: a second handle would take over the first one's window.
TEST_F(QuantumCodec, ASecondHandleIsRefusedWhileTheFirstLives) {
    CodecHandle first = nullptr;
    ASSERT_EQ(CreateQuantum(16, &first), CODEC_OK);
    // Starts non-null so that the null below is known to be stored by the failed call.
    CodecHandle second = reinterpret_cast<CodecHandle>(1);
    EXPECT_EQ(CreateQuantum(12, &second), CODEC_NO_MEMORY);
    EXPECT_EQ(second, nullptr);
    // The refused creation must not have disturbed the first handle.
    EXPECT_EQ(QuantumReset(first), CODEC_OK);
    EXPECT_EQ(QuantumDestroy(first), CODEC_OK);
    ASSERT_EQ(CreateQuantum(12, &second), CODEC_OK) << "free again once the first is destroyed";
    EXPECT_EQ(QuantumDestroy(second), CODEC_OK);
}

TEST_F(QuantumCodec, CreationFailuresLeaveNothingAllocatedOrOpen) {
    const uint32_t window = 1u << 16;
    struct Case {
        const char* what;
        HostControl control;
        int opens;
    };
    // The opens tell how far creation got: the handle takes the first allocation, then the window
    // is refused, then the spill file is opened, and the page table and buffers come after it.
    // With four allocations two remain for buffers, which is too few.
    const Case cases[] = {
        {"no memory at all", {.allocationsLeft = 0}, 0},
        {"window refused, no spill file", {.refuseSize = window, .spillAvailable = false}, 1},
        {"window refused, no page table", {.refuseSize = window, .allocationsLeft = 1}, 1},
        {"window refused, two page buffers", {.refuseSize = window, .allocationsLeft = 4}, 1},
    };
    for (const Case& c : cases) {
        ResetHost(c.control);
        CodecHandle handle = reinterpret_cast<CodecHandle>(1);
        EXPECT_EQ(CreateQuantum(16, &handle), CODEC_NO_MEMORY) << c.what;
        EXPECT_EQ(handle, nullptr) << c.what;
        EXPECT_EQ(Record().liveAllocations, 0u) << c.what;
        EXPECT_EQ(Record().opens, c.opens) << c.what;
        // A refused open still counts as one, but leaves nothing to close.
        EXPECT_EQ(Record().closes, c.control.spillAvailable ? c.opens : 0) << c.what;
    }
}

TEST_F(QuantumCodec, TheSpillFileIsRequestedWithStarAndTheWindowSize) {
    ResetHost({.refuseSize = 1u << 21});
    CodecHandle handle = nullptr;
    ASSERT_EQ(CreateQuantum(21, &handle), CODEC_OK);
    // Six bytes: the star, its terminating zero and 2^21 = 0x00200000 with the low byte first, 00
    // 00 20 00. The length is given because the string has zeros inside.
    EXPECT_EQ(Record().openName, std::string("*\0\0\0\x20\0", 6));
    EXPECT_EQ(Record().openFlags, 0x8102u);
    EXPECT_EQ(Record().openMode, 0x0180u);
    EXPECT_EQ(QuantumDestroy(handle), CODEC_OK);
    EXPECT_EQ(Record().closes, 1);
}

TEST_F(QuantumCodec, PositionModelsHaveTheirSlotCountsPerWindow) {
    struct Case {
        uint32_t bits;
        uint32_t length3;
        uint32_t length4;
        uint32_t any;
    };
    // From slot 2 on, an even slot 2k starts at 2^k, so a window of 2^k has 2k slots, 26 for 13
    // bits. Lengths 3 and 4 stop at 24 and 36 slots, positions below 2^12 and 2^18, once the
    // window is larger.
    for (const Case& c : {Case{10, 20, 20, 20}, Case{13, 24, 26, 26}, Case{19, 24, 36, 38}, Case{21, 24, 36, 42}}) {
        EXPECT_EQ(QuantumPositionSlotsBelow(c.bits, kQuantumShortMatchReach), c.length3) << c.bits;
        EXPECT_EQ(QuantumPositionSlotsBelow(c.bits, kQuantumMediumMatchReach), c.length4) << c.bits;
        EXPECT_EQ(QuantumPositionSlotsBelow(c.bits, 1u << c.bits), c.any) << c.bits;
    }
}

TEST(QuantumSlots, BasesAreTheRunningSumsOfTheExtraBits) {
    const uint32_t lengthBases[] = {0,  1,  2,  3,  4,  5,  6,  8,   10,  12,  14,  18,  22, 26,
                                    30, 38, 46, 54, 62, 78, 94, 110, 126, 158, 190, 222, 254};
    for (uint32_t slot = 0; slot < kQuantumLengthSlots; ++slot) {
        EXPECT_EQ(kQuantumLengthBase[slot], lengthBases[slot]) << slot;
    }
    const uint32_t firstPositionBases[] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48};
    for (uint32_t slot = 0; slot < 12; ++slot) {
        EXPECT_EQ(kQuantumPositionBase[slot], firstPositionBases[slot]) << slot;
    }
    // Slot 41 has 19 extra bits: 1572864 + 2^19 = 2097152, so the table ends exactly at the
    // largest window, 2^21.
    EXPECT_EQ(kQuantumPositionBase[40], 1048576u);
    EXPECT_EQ(kQuantumPositionBase[41], 1572864u);
    EXPECT_EQ(kQuantumPositionExtraBits[41], 19u);
    EXPECT_EQ(kQuantumLengthExtraBits[25], 5u);
    EXPECT_EQ(kQuantumLengthExtraBits[26], 0u);
}

}  // namespace
}  // namespace quantum_test
