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
    // A 64-bit buffer (the next bit at the top) holds up to four words, so one refill serves a
    // whole match: main symbol, length symbol and offset bits.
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

    // Tops the buffer up to more than 48 bits.
    void Refill() {
        if (cursor + 8 <= size) {
            uint64_t raw;
            std::memcpy(&raw, input + cursor, 8);
            // Big-endian byte order, then swap the bytes of each word: four words in stream order.
            uint64_t swapped = __builtin_bswap64(raw);
            uint64_t stream = ((swapped & 0x00FF00FF00FF00FFull) << 8) | ((swapped >> 8) & 0x00FF00FF00FF00FFull);
            int32_t words = (64 - bitCount) >> 4;
            int32_t bits = words * 16;
            buffer |= (stream >> (64 - bits)) << (64 - bits - bitCount);
            cursor += static_cast<uint32_t>(words) * 2;
            bitCount += bits;
            return;
        }
        while (bitCount <= 48) {
            uint64_t word = static_cast<uint64_t>(ByteAt(cursor)) | static_cast<uint64_t>(ByteAt(cursor + 1)) << 8;
            buffer |= word << (48 - bitCount);
            cursor += 2;
            bitCount += 16;
        }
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
        return static_cast<uint64_t>(start) * 8 + Consumed() > end * 8;
    }

private:
    uint8_t ByteAt(uint32_t at) const { return at < size ? input[at] : 0; }
};

}  // namespace lzx
