// The type word selects the codec by its low four bits, and the codec's size query gives the
// input size of the codec contract.
#include <gtest/gtest.h>

#include "cabinet/codec_dispatch.h"
#include "tests/cabinet/memory_host.h"

namespace cabtest {
namespace {

TEST(CodecDispatch, TypeWordSelectsTheCodec) {
    const struct {
        uint16_t typeWord;
        uint32_t maxInputSize;  // 0: no codec
    } cases[] = {{0x00F1, 32780}, {0x0001, 32780}, {0x0F02, 43008}, {0x1503, 38912}, {0x0000, 0}, {0x0004, 0}, {0x000F, 0}};
    for (const auto& c : cases) {
        MemoryHost host;
        const CodecOps* ops = FindCodecOps(CodecTypeOf(c.typeWord));
        if (c.maxInputSize == 0) {
            EXPECT_EQ(ops, nullptr) << std::hex << c.typeWord;
            continue;
        }
        ASSERT_NE(ops, nullptr) << std::hex << c.typeWord;
        const CodecHost callbacks{{MemoryHost::Alloc, MemoryHost::Free, MemoryHost::Open, MemoryHost::Read,
                                   MemoryHost::Write, MemoryHost::Close, MemoryHost::Seek},
                                  -1};
        uint32_t maxBlock = CAB_MAX_BLOCK_SIZE, maxInput = 0;
        EXPECT_EQ(ops->create(c.typeWord, callbacks, &maxBlock, &maxInput, nullptr), CODEC_OK) << std::hex << c.typeWord;
        EXPECT_EQ(maxInput, c.maxInputSize) << std::hex << c.typeWord;
        EXPECT_EQ(maxBlock, CAB_MAX_BLOCK_SIZE);
        EXPECT_EQ(host.totalAllocations, 0) << "a size query allocates nothing";
    }
}

}  // namespace
}  // namespace cabtest
