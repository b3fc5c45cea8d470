/*
 * Pins down the order in which VariableMap hands out its entries, which follows from the bucket a
 * name hashes to and from the order of insertion. Order() collects the names through ForEach, so
 * the tests compare whole sequences and not single lookups.
 */
#include "formgate/request/variable_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Order(const VariableMap& map) {
    std::vector<std::string> names;
    map.ForEach([&](std::string_view name, std::string_view) { names.emplace_back(name); });
    return names;
}

TEST(VariableMap, BucketIsTimes33HashOfSignedBytesModulo17) {
    struct Case {
        std::string key;
        std::size_t bucket;
    } cases[] = {
        {"A", 65 % 17},
        {"B", 66 % 17},
        {"AB", (65 * 33 + 66) % 17},
        {"", 0},
        // 0xE9 counts as -23: h = 2^32 - 23.
        {"\xE9", static_cast<std::size_t>((uint32_t{0} - 23u) % 17u)},
    };
    // "AB" gives 65 * 33 + 66 = 2211, which is bucket 1. For 0xE9 the wrap to 32 bits matters:
    // 2^32 - 23 leaves 12, while -23 itself would leave 11.
    for (const Case& c : cases) EXPECT_EQ(BucketOf(c.key), c.bucket) << c.key;
}

TEST(VariableMap, IteratesBucketsAscendingAndNewestFirstWithinABucket) {
    VariableMap map;
    // "B" is bucket 15, "A" bucket 14; "R" (82) and "A" share bucket 14.
    map.Set("B", "2");
    map.Set("A", "1");
    map.Set("R", "3");
    EXPECT_EQ(Order(map), (std::vector<std::string>{"R", "A", "B"}));
}

TEST(VariableMap, ReplacingAValueKeepsItsPlace) {
    VariableMap map;
    map.Set("A", "1");
    map.Set("R", "3");
    // Removing and inserting again would put "A" in front of "R".
    map.Set("A", "new");
    EXPECT_EQ(Order(map), (std::vector<std::string>{"R", "A"}));
    ASSERT_NE(map.Find("A"), nullptr);
    EXPECT_EQ(*map.Find("A"), "new");
    EXPECT_EQ(map.Find("a"), nullptr);  // keys compare byte for byte
    EXPECT_EQ(map.Size(), 2u);
}

TEST(VariableMap, ManyKeysStayFindable) {
    VariableMap map;
    for (int i = 0; i < 20000; ++i) map.Set("K" + std::to_string(i), std::to_string(i));
    EXPECT_EQ(map.Size(), 20000u);
    ASSERT_NE(map.Find("K12345"), nullptr);
    EXPECT_EQ(*map.Find("K12345"), "12345");
}

}  // namespace
