// Hand-built frames for the cases an encoder does not make by itself: block and tree edge cases,
// realignment of uncompressed blocks, matches at the end of a frame, and every kind of bad input.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/lzx/lzx_frame_builder.h"
#include "tests/lzx/lzx_test_support.h"

namespace {

using lzxtest::FrameBuilder;

constexpr uint32_t kVerbatim = 1, kAligned = 2, kUncompressed = 3;

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// A tree section whose pre-tree codes symbol 0 (length unchanged) and 17 (a run of zeros) with one
// bit each, followed by `count` zero bits: `count` lengths that stay 0.
void UnchangedLengths(FrameBuilder& frame, uint32_t count) {
    // Both codes are one bit long and together fill the code space: symbol 0 gets code 0 and
    // symbol 17 gets code 1. Symbol 17 is never sent; without it the pre-tree would be incomplete
    // and rejected, as in pre_tree_lengths_not_a_code. The header costs 20 * 4 = 80 bits.
    for (uint32_t s = 0; s < 20; ++s) frame.Bits(s == 0 || s == 17 ? 1 : 0, 4);
    for (uint32_t i = 0; i < count; ++i) frame.Bits(0, 1);
}

// The builders are stored as functions, so a frame is put together inside its own test and not
// while the table is initialized.
struct GoodFrame {
    const char* name;
    std::function<std::vector<uint8_t>()> build;
    std::vector<uint8_t> expected;
};

class LzxGoodFrame : public testing::TestWithParam<GoodFrame> {};

TEST_P(LzxGoodFrame, DecodesToTheExpectedBytes) {
    lzxtest::Decoder decoder(15);
    std::vector<uint8_t> output;
    uint32_t produced = 0;
    // The length of the expected bytes is also the output size requested, so the blocks of a frame
    // must add up to exactly that many bytes.
    const uint32_t size = static_cast<uint32_t>(GetParam().expected.size());
    ASSERT_EQ(decoder.Frame(GetParam().build(), size, output, produced), CODEC_OK);
    EXPECT_EQ(produced, size);
    EXPECT_EQ(output, GetParam().expected);
}

const GoodFrame kGoodFrames[] = {
    {"uncompressed_header_exactly_on_a_boundary_then_odd_pad_and_repeated_offset_from_header",
     [] {
         FrameBuilder frame;
         // 1 + 27 + (80 + 256) + (80 + 240) + (80 + 249) = 1013 bits, and the next header's 27
         // bits end at bit 1040, a word boundary: a whole word is skipped before R0.
         frame.E8Header(0).BlockHeader(kVerbatim, 0);
         // A block of size 0 still carries its three tree sections, though it yields no output.
         // They cover 256 literals, 240 match symbols and 249 length symbols at one bit each,
         // which is what brings the next header to the word boundary.
         UnchangedLengths(frame, 256);
         UnchangedLengths(frame, 240);
         UnchangedLengths(frame, 249);
         frame.BlockHeader(kUncompressed, 5).AlignForRawBytes().Word32(2).Word32(7).Word32(9);
         frame.Bytes(Text("hello")).Bytes({0xAA});  // 0xAA pads the odd block
         // The empty block left every length at 0, so Trees may be used here although this is not
         // the frame's first tree block.
         frame.BlockHeader(kVerbatim, 4).Trees({{FrameBuilder::MatchSymbol(0, 2), 1}, {'z', 1}}, {});
         frame.Main(FrameBuilder::MatchSymbol(0, 2));  // R0 = 2 from the header: "lo" twice
         return frame.Take();
     },
     Text("hellololo")},
    {"uncompressed_header_padded_to_the_next_word",
     [] {
         return FrameBuilder().E8Header(0).BlockHeader(kUncompressed, 3).AlignForRawBytes().Word32(1).Word32(1)
             .Word32(1).Bytes(Text("abc")).Take();
     },
     Text("abc")},
    {"all_zero_length_tree_gives_nine_byte_matches_without_length_bits",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kVerbatim, 12);
         // Slot 3 means offset 3 - 2 = 1 with no extra bits, so both matches repeat the 'x'.
         // Length headers 0 and 7 give 2 and 7 + 2 = 9 bytes, the latter because the empty length
         // tree adds 0: 1 + 2 + 9 = 12.
         frame.Trees({{'x', 1}, {FrameBuilder::MatchSymbol(3, 0), 2}, {FrameBuilder::MatchSymbol(3, 7), 2}}, {});
         frame.Main('x').Main(FrameBuilder::MatchSymbol(3, 0)).Main(FrameBuilder::MatchSymbol(3, 7));
         return frame.Take();
     },
     std::vector<uint8_t>(12, 'x')},
    {"empty_pre_trees_keep_the_previous_lengths",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kVerbatim, 4);
         // A pre-tree without codes changes no length, and the lengths here are still 0. The main
         // tree is thus empty too, and each of the four symbols decodes as byte 0 without using
         // input.
         for (int section = 0; section < 3; ++section) frame.PreTree({});
         return frame.Take();
     },
     std::vector<uint8_t>(4, 0)},
    {"run_of_symbol_19_takes_the_previous_length_of_its_first",
     [] {
         FrameBuilder frame;
         // This one-byte block exists to leave non-zero lengths behind, against which the next
         // block's differences are taken.
         frame.E8Header(0).BlockHeader(kVerbatim, 1).Trees({{'a', 2}, {'b', 2}, {'c', 2}, {'d', 2}}, {}).Main('a');
         // Previous lengths: 0 for '`', 2 for 'a' to 'd'. Symbol 19 with delta 15 makes '`' to 'c'
         // all (0 - 15) mod 17 = 2; taken one by one, 'a' to 'c' would become 4.
         frame.BlockHeader(kVerbatim, 4).PreTree({{0, 3}, {2, 3}, {15, 2}, {18, 2}, {19, 2}});
         // Symbol 18 stands for 20 zeros plus the value of its 5 extra bits, so one run covers at
         // most 20 + 31 = 51 lengths.
         frame.Pre(18).Bits(31, 5).Pre(18).Bits(25, 5);      // lengths 0-95: 51 + 45 zeros
         // The extra bit chooses a run of 4 or 5; 0 makes it 4. The symbol after it gives the
         // difference for the whole run.
         frame.Pre(19).Bits(0, 1).Pre(15);                    // 96-99: four of (0 - 15) mod 17
         frame.Pre(2);                                        // 100 ('d'): 2 - 2 = 0
         for (int i = 0; i < 3; ++i) frame.Pre(18).Bits(31, 5);  // 101-253
         frame.Pre(0).Pre(0);                                 // 254, 255
         frame.PreTree({}).PreTree({});                       // the rest stays 0
         // The codes are written as plain bits because PreTree does not update main_: Main would
         // still use the first block's tree, where 'a' has code 0 and '`' has none. In the new
         // tree the four symbols from '`' to 'c' have two bits each, numbered in symbol order.
         frame.Bits(0, 2).Bits(1, 2).Bits(2, 2).Bits(3, 2);   // '`', 'a', 'b', 'c'
         return frame.Take();
     },
     Text("a`abc")},
    {"repeated_offsets_swap_with_r0",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kUncompressed, 4).AlignForRawBytes().Word32(1).Word32(2).Word32(3);
         frame.Bytes(Text("abcd")).BlockHeader(kVerbatim, 9);
         // The 'z' is never sent; it fills the last quarter of the code space so that the four
         // 2-bit codes are complete.
         frame.Trees({{FrameBuilder::MatchSymbol(0, 1), 2}, {FrameBuilder::MatchSymbol(1, 0), 2},
                      {FrameBuilder::MatchSymbol(2, 0), 2}, {'z', 2}},
                     {});
         // R1 = 2 ("cd"), then R2 = 3 ("dc"), then R0 = 3 ("ddc"), then R1 = 1 ("cc").
         frame.Main(FrameBuilder::MatchSymbol(1, 0)).Main(FrameBuilder::MatchSymbol(2, 0));
         // R0, R1, R2 go from 1, 2, 3 to 2, 1, 3 and then to 3, 1, 2, and the R0 match leaves them
         // so. The last match tells a swap from moving the used offset to the front: the latter
         // would leave R1 = 2 and copy "dc" instead of "cc".
         frame.Main(FrameBuilder::MatchSymbol(0, 1)).Main(FrameBuilder::MatchSymbol(1, 0));
         return frame.Take();
     },
     Text("abcdcddcddccc")},
    {"empty_main_tree_decodes_zero_bytes_without_bits",
     [] { return FrameBuilder().E8Header(0).BlockHeader(kVerbatim, 5).Trees({}, {}).Take(); },
     std::vector<uint8_t>(5, 0)},
    {"length_tree_adds_to_the_length_header",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kVerbatim, 21);
         // Length header 7 is the one that calls for a symbol of the length tree. Symbol 12 is
         // there only to make that tree complete. The single 'k' and a match at offset 1 give 1 +
         // 20 = 21 bytes.
         frame.Trees({{'k', 1}, {FrameBuilder::MatchSymbol(3, 7), 1}}, {{11, 1}, {12, 1}});
         frame.Main('k').Main(FrameBuilder::MatchSymbol(3, 7)).Length(11);  // 7 + 11 + 2 = 20 bytes
         return frame.Take();
     },
     std::vector<uint8_t>(21, 'k')},
    {"aligned_offsets_take_their_low_bits_from_the_aligned_tree",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kAligned, 20);
         lzxtest::Lengths aligned, main{{FrameBuilder::MatchSymbol(8, 2), 1}};
         // Eight 3-bit codes fill the aligned tree, and in the main tree one 1-bit code and
         // sixteen 5-bit codes add up to 1/2 + 16/32 = 1.
         for (uint32_t s = 0; s < 8; ++s) aligned[s] = 3;
         for (uint32_t b = 0; b < 16; ++b) main[b] = 5;
         // The aligned tree comes before the main and length trees in the block, so this order of
         // calls matters.
         frame.AlignedTree(aligned).Trees(main, {});
         // Sixteen distinct literals put the match's offset of 16 exactly on the first byte, so a
         // wrong low bit would copy visibly different values.
         for (uint32_t b = 0; b < 16; ++b) frame.Main(b);
         // Slot 8 has 3 extra bits, all from the aligned tree: offset 16 - 2 + 2 = 16.
         frame.Main(FrameBuilder::MatchSymbol(8, 2)).Aligned(2);
         return frame.Take();
     },
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3}},
    {"verbatim_offsets_read_their_extra_bits",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kVerbatim, 10);
         frame.Trees({{'a', 2}, {'b', 2}, {'c', 2}, {FrameBuilder::MatchSymbol(5, 1), 2}}, {});
         // Slot 5: base 6 and 1 extra bit; offset 6 - 2 + 1 = 5 copies "abc".
         frame.Main('a').Main('b').Main('c').Main('a').Main('a');
         // Five bytes precede the match, so offset 5 starts at the first one. Length header 1
         // gives 3 bytes, and 5 + 3 + 2 literals make the block's 10.
         frame.Main(FrameBuilder::MatchSymbol(5, 1)).Bits(1, 1);
         frame.Main('c').Main('c');
         return frame.Take();
     },
     Text("abcaaabccc")},
};

INSTANTIATE_TEST_SUITE_P(Frames, LzxGoodFrame, testing::ValuesIn(kGoodFrames),
                         [](const auto& info) { return std::string(info.param.name); });

// The requested output size is given separately, since there are no expected bytes to take it
// from.
struct BadFrame {
    const char* name;
    std::function<std::vector<uint8_t>()> build;
    uint32_t size;
};

class LzxBadFrame : public testing::TestWithParam<BadFrame> {};

TEST_P(LzxBadFrame, FailsWithDataErrorAndNoOutput) {
    lzxtest::Decoder decoder(15);
    std::vector<uint8_t> output;
    uint32_t produced = 0;
    EXPECT_EQ(decoder.Frame(GetParam().build(), GetParam().size, output, produced), CODEC_DATA_ERROR);
    EXPECT_EQ(produced, 0u);
}

std::function<std::vector<uint8_t>()> BlockOfType(uint32_t type) {
    // The type is captured by value because the function runs long after BlockOfType has returned.
    // The 40 zero bytes provide input beyond the header, so the failure does not hinge on the data
    // ending there.
    return [type] { return FrameBuilder().E8Header(0).BlockHeader(type, 10).Bytes(std::vector<uint8_t>(40, 0)).Take(); };
}

// An empty tree is valid, but any other tree must fill its code space exactly. Three 1-bit codes
// overfill the main tree (3/2), and a single 2-bit code leaves the length tree at 1/4.
const BadFrame kBadFrames[] = {
    {"block_type_0", BlockOfType(0), 10},
    {"block_type_4", BlockOfType(4), 10},
    {"block_type_5", BlockOfType(5), 10},
    {"block_type_6", BlockOfType(6), 10},
    {"block_type_7", BlockOfType(7), 10},
    {"pre_tree_lengths_not_a_code",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kVerbatim, 10);
         // One 1-bit code fills only half of the pre-tree's code space. The zero bytes after it
         // keep the input from running out first.
         for (uint32_t s = 0; s < 20; ++s) frame.Bits(s == 0 ? 1 : 0, 4);
         return frame.Bytes(std::vector<uint8_t>(400, 0)).Take();
     },
     10},
    {"main_tree_lengths_not_a_code",
     [] { return FrameBuilder().E8Header(0).BlockHeader(kVerbatim, 10).Trees({{'a', 1}, {'b', 1}, {'c', 1}}, {}).Take(); },
     10},
    {"length_tree_lengths_not_a_code",
     [] { return FrameBuilder().E8Header(0).BlockHeader(kVerbatim, 10).Trees({{'a', 1}, {'b', 1}}, {{3, 2}}).Take(); },
     10},
    {"aligned_tree_lengths_not_a_code",
     [] {
         // The lone 1-bit code leaves the aligned tree half empty, while 'a' and 'b' make the main
         // tree complete, so only the aligned tree is at fault.
         return FrameBuilder().E8Header(0).BlockHeader(kAligned, 10).AlignedTree({{0, 1}}).Trees({{'a', 1}, {'b', 1}}, {})
             .Take();
     },
     10},
    {"match_runs_past_the_requested_size",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kVerbatim, 10).Trees({{'a', 1}, {FrameBuilder::MatchSymbol(3, 2), 1}}, {});
         // The block has room for 10 bytes, but only 3 are requested: one literal and a match of 2
         // + 2 bytes would make 5.
         return frame.Main('a').Main(FrameBuilder::MatchSymbol(3, 2)).Take();
     },
     3},
    {"match_runs_past_the_end_of_its_block",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kVerbatim, 3).Trees({{'a', 1}, {FrameBuilder::MatchSymbol(3, 2), 1}}, {});
         // The limits are the other way round here: the request allows 10 bytes, but the 5 bytes
         // produced would overrun a block of 3.
         return frame.Main('a').Main(FrameBuilder::MatchSymbol(3, 2)).Take();
     },
     10},
    {"trees_cut_short",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kVerbatim, 10);
         // The pre-tree itself is complete. What is missing are the codes after it: 256 literal
         // lengths are due, and only the padding of the last word is left.
         for (uint32_t s = 0; s < 20; ++s) frame.Bits(s == 0 || s == 1 ? 1 : 0, 4);
         return frame.Take();
     },
     10},
    {"symbols_run_out",
     [] {
         FrameBuilder frame;
         frame.E8Header(0).BlockHeader(kVerbatim, 100).Trees({{'a', 1}, {'b', 1}}, {});
         // Each symbol takes one bit, so the 20 symbols and the padding of the last word fall well
         // short of the 100 the block announces.
         for (int i = 0; i < 20; ++i) frame.Main('b');
         return frame.Take();
     },
     100},
    {"repeated_offsets_beyond_the_frame_data",
     [] { return FrameBuilder().E8Header(0).BlockHeader(kUncompressed, 4).AlignForRawBytes().Word32(1).Take(); }, 4},
    {"raw_bytes_beyond_the_frame_data",
     [] {
         // The header and all three repeated offsets are present, but only 3 of the 10 raw bytes
         // follow.
         return FrameBuilder().E8Header(0).BlockHeader(kUncompressed, 10).AlignForRawBytes().Word32(1).Word32(1)
             .Word32(1).Bytes(Text("abc")).Take();
     },
     10},
    {"no_data_at_all", [] { return std::vector<uint8_t>(); }, 1},
};

INSTANTIATE_TEST_SUITE_P(Frames, LzxBadFrame, testing::ValuesIn(kBadFrames),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
