// The LZX bit reader: 16-bit little-endian words, most significant bit first, restarted at every
// frame. The 4 look-ahead bytes after a frame's data are supplied as zeros instead of being read,
// so the reader never touches memory outside the caller's input buffer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lzx {

static_assert(std::endian::native == std::endian::little, "the word loads assume a little-endian host");

// The look-ahead that the format grants after a frame's compressed data.
inline constexpr uint32_t kLookAheadBytes = 4;

struct BitReader {
    // A 64-bit buffer with the next bit at the top; two words at a time keep the refill short.
    uint64_t buffer = 0;
    int32_t bitCount = 0;
    uint32_t cursor = 0;  // the next input byte to load; may pass `size` by the zero look-ahead
    uint32_t start = 0;   // where the reader was primed; 16-bit boundaries count from here
    const uint8_t* input = nullptr;
    uint32_t size = 0;

    void Prime(uint32_t at) {
        start = cursor = at;
        buffer = 0;
        bitCount = 0;
        Refill();
    }

    // Adds two words; called only with fewer than 32 bits left, so at least 32 are there after.
    void Refill() {
        uint32_t words;
        if (cursor + 4 <= size) [[likely]] {
            uint32_t raw;
            std::memcpy(&raw, input + cursor, 4);
            words = std::rotl(raw, 16);  // the first word of the pair into the high half
        } else {
            words = static_cast<uint32_t>(ByteAt(cursor + 1)) << 24 | static_cast<uint32_t>(ByteAt(cursor)) << 16 |
                    static_cast<uint32_t>(ByteAt(cursor + 3)) << 8 | ByteAt(cursor + 2);
        }
        buffer |= static_cast<uint64_t>(words) << (32 - bitCount);
        cursor += 4;
        bitCount += 32;
    }

    // The next n bits (0 to 32) without consuming them.
    uint32_t Peek(uint32_t n) const { return static_cast<uint32_t>((buffer >> 32) >> (32 - n)); }
    void Skip(uint32_t n) {
        buffer <<= n;
        bitCount -= static_cast<int32_t>(n);
    }
    // Reads n bits (0 to 17), refilling as needed.
    uint32_t Read(uint32_t n) {
        if (bitCount < 17) Refill();
        uint32_t value = Peek(n);
        Skip(n);
        return value;
    }

    // Bits consumed since priming.
    uint64_t Consumed() const { return static_cast<uint64_t>(cursor - start) * 8 - static_cast<uint64_t>(bitCount); }
    // True once a consumed bit lies beyond `end` bytes of input (counted from byte 0).
    bool ConsumedPast(uint64_t end) const {
        return static_cast<uint64_t>(cursor) * 8 - static_cast<uint64_t>(bitCount) > end * 8;
    }

private:
    uint8_t ByteAt(uint32_t at) const { return at < size ? input[at] : 0; }
};

}  // namespace lzx
