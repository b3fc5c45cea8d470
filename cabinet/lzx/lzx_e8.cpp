#include "cabinet/lzx/lzx_e8.h"

#include <bit>
#include <cstring>

namespace lzx {

static_assert(std::endian::native == std::endian::little, "operands are read in host order");

void TranslateE8(uint8_t* data, uint32_t length, uint32_t translationSize, uint32_t& position) {
    if (length < kE8Tail) {
        position += length;
        return;
    }
    // Six 0xE8 bytes in place of the tail stop the scan without a bound test per byte.
    uint8_t tail[kE8Tail];
    uint8_t* const tailStart = data + length - kE8Tail;
    std::memcpy(tail, tailStart, kE8Tail);
    std::memset(tailStart, 0xE8, kE8Tail);

    uint8_t* at = data;
    for (;;) {
        // Four bytes per step: a byte of word ^ 0xE8E8E8E8 is zero where the word holds 0xE8.
        for (;;) {
            uint32_t word;
            std::memcpy(&word, at, 4);
            const uint32_t x = word ^ 0xE8E8E8E8u;
            const uint32_t zeros = (x - 0x01010101u) & ~x & 0x80808080u;
            if (zeros) {
                at += std::countr_zero(zeros) / 8;
                break;
            }
            at += 4;
        }
        if (at >= tailStart) break;
        uint32_t value;
        std::memcpy(&value, at + 1, 4);
        const uint32_t here = position + static_cast<uint32_t>(at - data);
        if (value < translationSize) {
            value -= here;
            std::memcpy(at + 1, &value, 4);
        } else if (0u - value <= here) {
            value += translationSize;
            std::memcpy(at + 1, &value, 4);
        }
        at += 5;
        if (at >= tailStart) break;
    }

    std::memcpy(tailStart, tail, kE8Tail);
    position += length;
}

}  // namespace lzx
