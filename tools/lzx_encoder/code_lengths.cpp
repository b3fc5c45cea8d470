/*
 * Turns symbol frequencies into Huffman code lengths under a limit, and lengths into the code
 * values to write. BuildCodeLengths repeats a plain Huffman construction on ever flatter
 * frequencies until the deepest code fits. CanonicalCodes works from the lengths alone, so a
 * decoder that has received them can derive the same codes.
 */
#include "tools/lzx_encoder/code_lengths.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

namespace lzxenc {

namespace {

// Plain Huffman depths, without a limit.
std::vector<uint8_t> HuffmanDepths(const std::vector<uint32_t>& frequencies) {
    const size_t symbols = frequencies.size();
    // Symbols are nodes 0 to symbols - 1 and merged nodes are numbered after them; fewer than
    // `symbols` merges can occur, so twice the count is enough. A parent of -1 marks the root.
    std::vector<int32_t> parent(2 * symbols, -1);
    using Item = std::pair<uint64_t, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (size_t s = 0; s < symbols; ++s) {
        if (frequencies[s]) queue.emplace(frequencies[s], static_cast<int32_t>(s));
    }
    int32_t next = static_cast<int32_t>(symbols);
    while (queue.size() > 1) {
        auto [weightA, a] = queue.top();
        queue.pop();
        auto [weightB, b] = queue.top();
        queue.pop();
        parent[a] = parent[b] = next;
        queue.emplace(weightA + weightB, next++);
    }
    std::vector<uint8_t> depths(symbols, 0);
    for (size_t s = 0; s < symbols; ++s) {
        if (!frequencies[s]) continue;
        uint32_t depth = 0;
        for (int32_t node = static_cast<int32_t>(s); parent[node] >= 0; node = parent[node]) ++depth;
        depths[s] = static_cast<uint8_t>(std::min<uint32_t>(depth, 255));
    }
    return depths;
}

}  // namespace

std::vector<uint8_t> BuildCodeLengths(const std::vector<uint32_t>& frequencies, uint32_t maxLength) {
    const size_t used = std::count_if(frequencies.begin(), frequencies.end(), [](uint32_t f) { return f != 0; });
    std::vector<uint8_t> lengths(frequencies.size(), 0);
    if (used == 0) return lengths;
    if (used == 1) {
        const size_t only = std::find_if(frequencies.begin(), frequencies.end(), [](uint32_t f) { return f != 0; }) -
                            frequencies.begin();
        lengths[only] = 1;
        lengths[only == 0 ? 1 : 0] = 1;
        return lengths;
    }
    // Flattening the frequencies until the deepest code fits keeps every used symbol present.
    std::vector<uint32_t> scaled = frequencies;
    for (;;) {
        lengths = HuffmanDepths(scaled);
        if (*std::max_element(lengths.begin(), lengths.end()) <= maxLength) return lengths;
        for (uint32_t& f : scaled) {
            // The `| 1` keeps a used symbol from dropping to zero and losing its code: 1000 and 3
            // become 501 and 1. Repeated rounds bring all used frequencies to 1, which gives a
            // nearly balanced tree.
            if (f) f = (f >> 1) | 1;
        }
    }
}

std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    uint32_t count[17] = {};
    for (uint8_t length : lengths) ++count[length];
    count[0] = 0;
    uint32_t next[17] = {};
    // The first code of each length follows the last one of the length before, with a zero bit
    // appended. Lengths 1, 2, 2 give next[2] = (0 + 1) << 1 = 2, hence the codes 0, 10 and 11.
    for (uint32_t len = 1; len < 16; ++len) next[len + 1] = (next[len] + count[len]) << 1;
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    }
    return codes;
}

}  // namespace lzxenc
