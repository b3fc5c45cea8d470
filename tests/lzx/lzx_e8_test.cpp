// The decoder's E8 translation of one frame: which operands change, to what, and what stays.
#include <gtest/gtest.h>

#include <cstring>

#include "cabinet/lzx/lzx_e8.h"

namespace {

struct Call {
    size_t at;  // offset of the 0xE8 byte
    uint32_t value;
};

struct E8Case {
    const char* name;
    uint32_t length;
    uint32_t position;  // P before the frame
    std::vector<Call> calls;
    std::vector<Call> expected;  // operands after translation, by the 0xE8 byte's offset
};

class LzxE8 : public testing::TestWithParam<E8Case> {};

void Put(std::vector<uint8_t>& bytes, const Call& call) {
    bytes.at(call.at) = 0xE8;
    for (size_t i = 0; i < 4 && call.at + 1 + i < bytes.size(); ++i) {
        bytes[call.at + 1 + i] = static_cast<uint8_t>(call.value >> (8 * i));
    }
}

TEST_P(LzxE8, TranslatesOperandsWithTranslationSize65536) {
    const E8Case& c = GetParam();
    std::vector<uint8_t> bytes(c.length, 0x90);
    for (const Call& call : c.calls) Put(bytes, call);
    std::vector<uint8_t> expected = bytes;
    for (const Call& call : c.expected) Put(expected, call);
    uint32_t position = c.position;
    lzx::TranslateE8(bytes.data(), c.length, 65536, position);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(position, c.position + c.length);
}

const E8Case kCases[] = {
    {"value_below_the_size_becomes_relative", 1024, 0, {{256, 16}}, {{256, 0xFFFFFF10}}},
    {"small_negative_value_gets_the_size_added", 1024, 0, {{512, 0xFFFFFF10}}, {{512, 0xFF10}}},
    {"value_above_the_size_stays", 1024, 0, {{300, 70000}}, {{300, 70000}}},
    {"negative_value_beyond_the_position_stays", 1024, 0, {{100, 0xFFFFFF00}}, {{100, 0xFFFFFF00}}},
    {"position_counts_from_the_folder_start", 1024, 32768, {{10, 40000}}, {{10, 40000 - 32778}}},
    {"operand_ending_before_the_tail_is_translated", 64, 0, {{53, 100}}, {{53, 100u - 53}}},
    {"operand_of_the_tail_substitutes_stays", 64, 0, {{57, 100}}, {{57, 100}}},
    {"byte_at_length_minus_6_is_never_translated", 64, 0, {{58, 100}}, {{58, 100}}},
    {"bytes_in_the_last_six_are_never_translated", 64, 0, {{60, 100}, {63, 1}}, {{60, 100}, {63, 1}}},
    // 0xE8E81234 is translated (to 0xE8E91234) this far into a folder, but its tail bytes are put back.
    {"write_into_the_tail_is_undone", 64, 0x20000000, {{55, 0x90901234}}, {{55, 0x90901234}}},
    {"scan_resumes_after_the_operand", 64, 0, {{10, 0xE8E8E8E8}, {20, 30}},
     {{10, 0xE8E8E8E8}, {20, 10}}},
    {"frame_shorter_than_6_is_not_translated", 5, 7, {{0, 1}}, {{0, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LzxE8, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
