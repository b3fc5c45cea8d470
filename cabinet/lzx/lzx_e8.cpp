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
        while (at[0] != 0xE8 && at[1] != 0xE8 && at[2] != 0xE8 && at[3] != 0xE8) at += 4;
        while (*at != 0xE8) ++at;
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
