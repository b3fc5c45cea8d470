// Data encoded by the test encoder decodes to the same bytes, for every window size, every block
// kind, blocks that span frames, and E8 translation on and off.
#include <gtest/gtest.h>

#include "tests/lzx/lzx_test_support.h"
#include "tools/lzx_encoder/sample_content.h"

namespace {

using lzxenc::BlockKind;
using lzxenc::Content;

constexpr BlockKind V = BlockKind::Verbatim, A = BlockKind::Aligned, U = BlockKind::Uncompressed;

// The mode comes last and has a default, so the rows of the table that encode the whole folder in
// the ordinary way leave it out.
struct RoundTrip {
    const char* name;
    Content content;
    size_t size;
    uint32_t windowBits;
    std::vector<BlockKind> kinds;
    uint32_t blockBytes;
    uint32_t translationSize;
    enum Mode { kWholeFolder, kFrameByFrame, kStoringIncompressible } mode = kWholeFolder;
};

class LzxRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The decoder is given only the frames, the total size and the window bits; block kinds, block
// sizes and the translation size have to come from the encoded data itself.
TEST_P(LzxRoundTrip, DecodesToTheOriginalBytes) {
    const RoundTrip& c = GetParam();
    const std::vector<uint8_t> data = lzxenc::MakeContent(c.content, c.size, c.windowBits);
    lzxenc::Options options;
    options.windowBits = c.windowBits;
    options.blockKinds = c.kinds;
    options.blockBytes = c.blockBytes;
    options.translationSize = c.translationSize;
    options.storeIncompressible = c.mode == RoundTrip::kStoringIncompressible;
    const auto frames = lzxtest::EncodeFrames(data, options, c.mode == RoundTrip::kFrameByFrame);
    // Data that does not compress can make a frame larger than its input, hence the allowance of
    // 6144 bytes. A frame above the limit ends the test before anything is decoded.
    for (const auto& frame : frames) ASSERT_LE(frame.size(), CAB_MAX_BLOCK_SIZE + 6144u);
    const std::vector<uint8_t> decoded = lzxtest::DecodeFrames(frames, data.size(), c.windowBits);
    ASSERT_EQ(decoded.size(), data.size());
    // The comparison is made as a plain bool, so a mismatch is reported as false without the
    // contents of buffers that reach 5000000 bytes.
    EXPECT_TRUE(decoded == data);
}

// Sizes are picked around the frame size of 32768. Blocks of 33333 bytes are odd and 565 longer
// than a frame, so their ends drift through the frames, and 32767 falls one byte short of a frame.
// Five bytes are too few for E8 translation, which needs at least 6. A 15-bit window holds 32768
// bytes, so 1500000 bytes go round it about 45 times.
const RoundTrip kCases[] = {
    {"empty", Content::Text, 0, 21, {V}, 32768, 0},
    {"one_byte", Content::Text, 1, 15, {V}, 32768, 0},
    {"five_bytes_with_e8", Content::Executable, 5, 16, {V}, 32768, 1 << 20},
    {"text_verbatim", Content::Text, 100000, 21, {V}, 32768, 0},
    {"text_aligned", Content::Text, 100000, 17, {A}, 32768, 0},
    {"random_uncompressed", Content::Random, 150000, 18, {U}, 32768, 0},
    {"random_verbatim", Content::Random, 150000, 19, {V}, 32768, 0},
    {"runs_spanning_blocks", Content::Runs, 400000, 20, {V, A}, 50000, 0},
    {"executable_e8_aligned", Content::Executable, 300000, 21, {A}, 70000, 12000000},
    {"executable_e8_small_translation", Content::Executable, 300000, 16, {V, U}, 32768, 65536},
    {"odd_uncompressed_then_verbatim", Content::Mixed, 200000, 21, {U, V}, 33333, 0},
    {"odd_uncompressed_ending_on_frames", Content::Mixed, 200000, 21, {U, A, U, V}, 32767, 0},
    {"window_15", Content::Mixed, 250000, 15, {V, A, U}, 40000, 1 << 24},
    {"window_16", Content::Mixed, 250000, 16, {V, A, U}, 40000, 1 << 24},
    {"window_17", Content::Mixed, 250000, 17, {V, A, U}, 40000, 1 << 24},
    {"window_18", Content::Mixed, 250000, 18, {V, A, U}, 40000, 1 << 24},
    {"window_19", Content::Mixed, 250000, 19, {V, A, U}, 40000, 1 << 24},
    {"window_20", Content::Mixed, 250000, 20, {V, A, U}, 40000, 1 << 24},
    {"window_21", Content::Mixed, 250000, 21, {V, A, U}, 40000, 1 << 24},
    {"several_megabytes", Content::Mixed, 5000000, 21, {V, A, V, U}, 200000, 1 << 24},
    {"window_15_wraps_many_times", Content::Mixed, 1500000, 15, {A, V}, 90000, 0},
    {"frame_by_frame_spanning", Content::Text, 300000, 19, {V, A}, 50000, 0, RoundTrip::kFrameByFrame},
    {"frame_by_frame_per_frame_blocks", Content::Mixed, 300000, 21, {A, U, V}, 32768, 1 << 24, RoundTrip::kFrameByFrame},
    {"incompressible_blocks_stored", Content::Mixed, 600000, 20, {A, V}, 45000, 1 << 24,
     RoundTrip::kStoringIncompressible},
};

// The row's name becomes part of the test's name, so it must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LzxRoundTrip, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
