#include "tools/lzx_encoder/match_finder.h"

namespace lzxenc {

namespace {

uint32_t HashAt(const std::vector<uint8_t>& data, uint32_t pos, uint32_t bits) {
    const uint32_t key = static_cast<uint32_t>(data[pos]) << 16 | static_cast<uint32_t>(data[pos + 1]) << 8 | data[pos + 2];
    return (key * 2654435761u) >> (32 - bits);
}

// b + limit must stay inside data. With a below b the two stretches may overlap: offset 1 in a run
// of equal bytes matches up to limit.
uint32_t CommonLength(const std::vector<uint8_t>& data, uint32_t a, uint32_t b, uint32_t limit) {
    uint32_t n = 0;
    while (n < limit && data[a + n] == data[b + n]) ++n;
    return n;
}

}  // namespace

void MatchFinder::Reset(uint32_t windowSize, uint32_t chainDepth) {
    windowSize_ = windowSize;
    // The largest offset the last position slot of this window can express.
    maxOffset_ = windowSize - 3;
    chainDepth_ = chainDepth;
    // Every entered position leaves a chain link, so without links the heads are still clear.
    if (!head_.empty() && previous_.empty()) return;
    head_.assign(1u << kHashBits, -1);
    previous_.clear();
}

void MatchFinder::Insert(const std::vector<uint8_t>& data, uint32_t pos) {
    if (pos + 3 > data.size()) return;
    const uint32_t hash = HashAt(data, pos, kHashBits);
    const uint32_t slot = pos & (windowSize_ - 1);
    // Grown 4096 entries at a time; windows are larger powers of two.
    if (slot >= previous_.size()) previous_.resize((slot | 0xFFF) + 1, -1);
    previous_[slot] = head_[hash];
    head_[hash] = static_cast<int32_t>(pos);
}

Match MatchFinder::Find(const std::vector<uint8_t>& data, uint32_t pos, uint32_t maxLength,
                        const uint32_t (&repeats)[3]) const {
    Match best;
    if (maxLength < 2) return best;
    Match repeat;
    for (int32_t r = 0; r < 3; ++r) {
        const uint32_t offset = repeats[r];
        if (offset == 0 || offset > pos || offset > maxOffset_) continue;
        const uint32_t length = CommonLength(data, pos - offset, pos, maxLength);
        if (length >= 2 && length > repeat.length) repeat = Match{length, offset, r};
    }
    if (maxLength >= 3 && pos + 3 <= data.size()) {
        int32_t candidate = head_[HashAt(data, pos, kHashBits)];
        for (uint32_t depth = 0; depth < chainDepth_ && candidate >= 0; ++depth) {
            const uint32_t offset = pos - static_cast<uint32_t>(candidate);
            // Chains run from near to far, so no later candidate can be in reach either.
            if (offset > maxOffset_) break;
            const uint32_t length = CommonLength(data, static_cast<uint32_t>(candidate), pos, maxLength);
            if (length > best.length) {
                best = Match{length, offset, -1};
                if (length == maxLength) break;
            }
            candidate = previous_[static_cast<uint32_t>(candidate) & (windowSize_ - 1)];
        }
        // Different prefixes can share a hash, so a candidate may match fewer than three bytes.
        if (best.length < 3) best = Match{};
    }
    // A repeated offset costs no offset bits, so it wins unless it is clearly shorter.
    if (repeat.length >= 2 && repeat.length + 1 >= best.length) return repeat;
    // A repeat of 7 bytes beats a chain match of 8 but loses to one of 9.
    return best;
}

}  // namespace lzxenc
