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
        // Fewer than 16 bits wait in pending_, so 16 more still fit.
        pending_ = pending_ << count | (value & ((1u << count) - 1));
        used_ += count;
        if (used_ >= 16) {
            used_ -= 16;
            EmitWord(static_cast<uint16_t>(pending_ >> used_));
            pending_ &= (1u << used_) - 1;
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
    void EmitWord(uint16_t word) {
        out_.push_back(static_cast<uint8_t>(word));
        out_.push_back(static_cast<uint8_t>(word >> 8));
    }

    std::vector<uint8_t>& out_;
    uint32_t pending_ = 0;  // the low used_ bits are the next word's first bits
    uint32_t used_ = 0;
};

}  // namespace lzxenc
