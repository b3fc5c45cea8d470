// The paged window: with the whole window refused, decoding through page buffers and the spill
// file gives the same bytes as the in-memory window, and a failing seek, read or write of the
// spill file fails its block and every later block of the folder until the next reset.
#include <gtest/gtest.h>

#include <vector>

#include "cabinet/quantum/quantum_slots.h"
#include "tests/quantum/quantum_folder.h"
#include "tests/quantum/quantum_test_host.h"
#include "tools/quantum_encoder/sample_content.h"

namespace quantum_test {
namespace {

// Stands for no allocation limit at all, so the page buffers are not cut short.
constexpr int64_t kAllPages = kNever;

// Refuses the whole window and lets the codec have this many page buffers.
HostControl PagedHost(uint32_t windowBits, int64_t buffers) {
    HostControl control{.refuseSize = 1u << windowBits};
    if (buffers != kAllPages) {
        control.allocationsLeft = 2 + buffers;  // the handle, the page table, the buffers
    }
    return control;
}

std::vector<EncodedBlock> Encode(uint32_t windowBits, const std::vector<uint8_t>& data) {
    // A fresh encoder for each folder, so its models start where the decoder's do after create or
    // reset.
    QuantumEncoder encoder(windowBits);
    return EncodeFolder(encoder, data);
}

// No SetUp: each test calls ResetHost itself with the limits it needs, before it creates a handle.
class QuantumPaging : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(Record().liveAllocations, 0u); }
};

TEST_F(QuantumPaging, PagedWindowMatchesTheInMemoryWindowAtEverySize) {
    const std::vector<uint8_t> data = MixedContent(300000, 6);
    for (uint32_t bits = kQuantumMinWindowBits; bits <= kQuantumMaxWindowBits; ++bits) {
        const std::vector<EncodedBlock> blocks = Encode(bits, data);
        for (int64_t buffers : {int64_t{3}, int64_t{5}, kAllPages}) {
            ResetHost(PagedHost(bits, buffers));
            CodecHandle handle = nullptr;
            ASSERT_EQ(CreateQuantum(bits, &handle), CODEC_OK) << bits;
            // Shows that the paged window is in use; with the window in memory the bytes would
            // match as well and prove nothing about paging.
            ASSERT_EQ(Record().opens, 1) << "the spill file is requested";
            std::vector<uint8_t> out;
            EXPECT_TRUE(AllOk(DecodeFolder(handle, blocks, out))) << bits << " bits, " << buffers << " buffers";
            EXPECT_TRUE(out == data) << bits << " bits, " << buffers << " buffers";
            // Nothing is claimed for smaller windows or more buffers, where the pages may all stay
            // in memory.
            if (buffers == 3 && bits >= 14) {
                EXPECT_GT(Record().writes, 0) << "pages went to the spill file";
            }
            EXPECT_EQ(QuantumDestroy(handle), CODEC_OK);
            EXPECT_EQ(Record().closes, 1);
        }
    }
}

TEST_F(QuantumPaging, ResetForgetsThePagesAndTheNextFolderDecodes) {
    const std::vector<uint8_t> data = MixedContent(200000, 8);
    const std::vector<EncodedBlock> blocks = Encode(15, data);
    ResetHost(PagedHost(15, 3));
    CodecHandle handle = nullptr;
    ASSERT_EQ(CreateQuantum(15, &handle), CODEC_OK);
    for (int folder = 0; folder < 2; ++folder) {
        // On the first pass this resets a fresh handle; on the second it must drop the old pages
        // and models, since the same blocks start a new folder.
        ASSERT_EQ(QuantumReset(handle), CODEC_OK);
        std::vector<uint8_t> out;
        EXPECT_TRUE(AllOk(DecodeFolder(handle, blocks, out))) << "folder " << folder;
        EXPECT_TRUE(out == data) << "folder " << folder;
    }
    EXPECT_EQ(QuantumDestroy(handle), CODEC_OK);
}

TEST_F(QuantumPaging, ASpillFileFailureFailsTheRestOfTheFolderUntilReset) {
    constexpr uint32_t kBits = 16;
    const std::vector<uint8_t> data = MixedContent(400000, 7);
    const std::vector<EncodedBlock> blocks = Encode(kBits, data);

    ResetHost(PagedHost(kBits, 3));
    CodecHandle handle = nullptr;
    ASSERT_EQ(CreateQuantum(kBits, &handle), CODEC_OK);
    std::vector<uint8_t> out;
    ASSERT_TRUE(AllOk(DecodeFolder(handle, blocks, out)));
    // A copy of the counts, taken before destroy can add calls and before ResetHost clears the
    // record.
    const HostRecord clean = Record();
    // Without reads there would be no read to fail halfway.
    ASSERT_GT(clean.reads, 0) << "the data must bring pages back from the spill file";
    ASSERT_EQ(QuantumDestroy(handle), CODEC_OK);

    struct Case {
        const char* what;
        int64_t HostControl::*limit;
        int64_t cleanCalls;
    };
    const Case cases[] = {
        {"seek", &HostControl::failSeekAfter, clean.seeks},
        {"read", &HostControl::failReadAfter, clean.reads},
        {"write", &HostControl::failWriteAfter, clean.writes},
    };
    for (const Case& c : cases) {
        HostControl control = PagedHost(kBits, 3);
        // The same blocks make the same calls, so half the clean count puts the failure
        // mid-folder: with 40 clean reads the limit is 20.
        control.*c.limit = c.cleanCalls / 2;
        ResetHost(control);
        ASSERT_EQ(CreateQuantum(kBits, &handle), CODEC_OK) << c.what;
        // DecodeFolder appends, so the output of the earlier run has to go first.
        out.clear();
        const std::vector<CodecStatus> statuses = DecodeFolder(handle, blocks, out);
        std::size_t firstFailure = 0;
        while (firstFailure < statuses.size() && statuses[firstFailure] == CODEC_OK) {
            ++firstFailure;
        }
        ASSERT_LT(firstFailure, statuses.size()) << c.what << " failure went unnoticed";
        for (std::size_t i = firstFailure; i < statuses.size(); ++i) {
            EXPECT_EQ(statuses[i], CODEC_DATA_ERROR) << c.what << ", block " << i;
        }
        // Blocks before the failure must be right to the last byte. They are full-sized, as the
        // short one is the thirteenth: 12 * 32768 = 393216 of 400000 bytes, and firstFailure is at
        // most 12.
        const std::size_t good = firstFailure * CAB_MAX_BLOCK_SIZE;
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(good), out.begin()))
            << c.what;

        // Lifts the limit in place; ResetHost would also wipe the record while the handle is still
        // alive.
        Control().*c.limit = kNever;
        ASSERT_EQ(QuantumReset(handle), CODEC_OK);
        out.clear();
        EXPECT_TRUE(AllOk(DecodeFolder(handle, blocks, out))) << c.what << ": a reset clears the failure";
        EXPECT_TRUE(out == data) << c.what;
        EXPECT_EQ(QuantumDestroy(handle), CODEC_OK);
    }
}

}  // namespace
}  // namespace quantum_test
