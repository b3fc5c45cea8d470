// Writes bits most significant first into 16-bit little-endian words appended to a byte vector,
// the order in which the LZX decoder reads them. A writer starts where the decoder primes its reader.
#pragma once

#include <cstdint>
#include <vector>

namespace lzxenc {

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    // Appends the low `count` bits of value (count 0 to 32).
    void Put(uint32_t value, uint32_t count) {
        if (count > 16) {
            Put(value >> 16, count - 16);
            count = 16;
        }
        for (uint32_t bit = count; bit-- > 0;) {
            word_ = static_cast<uint16_t>(word_ << 1 | ((value >> bit) & 1));
            if (++used_ == 16) EmitWord();
        }
    }
    // Pads the last word with zero bits.
    void Flush() {
        if (used_ > 0) Put(0, 16 - used_);
    }
    // Moves to the next 16-bit boundary; on a boundary already, skips a whole word, as the header of
    // an uncompressed block requires.
    void AlignForRawBytes() { Put(0, 16 - used_); }

private:
    void EmitWord() {
        out_.push_back(static_cast<uint8_t>(word_));
        out_.push_back(static_cast<uint8_t>(word_ >> 8));
        word_ = 0;
        used_ = 0;
    }

    std::vector<uint8_t>& out_;
    uint16_t word_ = 0;
    uint32_t used_ = 0;
};

}  // namespace lzxenc
