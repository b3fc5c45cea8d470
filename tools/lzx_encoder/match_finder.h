// Finds LZ77 matches for the LZX encoder: the three repeated offsets first, then hash chains of
// 3-byte prefixes over the window. Positions are offsets into the folder's data so far, below 2^31.
#pragma once

#include <cstdint>
#include <vector>

namespace lzxenc {

struct Match {
    uint32_t length = 0;  // 0: no match worth taking
    uint32_t offset = 0;
    int32_t repeat = -1;  // 0-2 when the offset is that repeated offset
};

class MatchFinder {
public:
    // Empties the chains for a new folder in a window of this size; must come before any use.
    void Reset(uint32_t windowSize, uint32_t chainDepth);
    // The best match at `pos` no longer than `maxLength`; `data` holds the folder up to its end.
    Match Find(const std::vector<uint8_t>& data, uint32_t pos, uint32_t maxLength, const uint32_t (&repeats)[3]) const;
    // Enters position pos into the chains (every position is entered once, in order).
    void Insert(const std::vector<uint8_t>& data, uint32_t pos);

private:
    static constexpr uint32_t kHashBits = 16;
    uint32_t windowSize_ = 0;
    uint32_t maxOffset_ = 0;
    uint32_t chainDepth_ = 0;
    std::vector<int32_t> head_;
    // By position modulo the window size; -1 for none. It grows with the folder, so a small folder
    // in a large window fills only the entries it uses.
    std::vector<int32_t> previous_;
};

}  // namespace lzxenc
