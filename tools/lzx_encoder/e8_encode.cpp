/*
 * Makes the operands after 0xE8 bytes absolute and checks the result by decoding it. EncodeE8 has
 * Translate change the frame, runs the decoder's own TranslateE8 on a copy and compares that with
 * the original bytes. The decoder's routine also supplies the next position, so the caller must
 * keep `position` between frames and pass them in folder order.
 */
#include "tools/lzx_encoder/e8_encode.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "cabinet/lzx/lzx_e8.h"

namespace lzxenc {

namespace {

void Translate(std::span<uint8_t> frame, uint32_t translationSize, uint32_t position) {
    const size_t length = frame.size();
    if (length < lzx::kE8Tail) return;
    const size_t tailStart = length - lzx::kE8Tail;
    // The decoder scans with 0xE8 in place of the tail; the scan must meet the same bytes here.
    std::vector<uint8_t> scan(frame.begin(), frame.end());
    std::fill(scan.begin() + static_cast<std::ptrdiff_t>(tailStart), scan.end(), 0xE8);
    for (size_t i = 0; i < tailStart;) {
        if (scan[i] != 0xE8) {
            ++i;
            continue;
        }
        if (i + 4 < tailStart) {
            int32_t relative;
            std::memcpy(&relative, &frame[i + 1], 4);
            const int64_t here = static_cast<int64_t>(position) + static_cast<int64_t>(i);
            // Operands outside this range stay unchanged. With here = 1024 and a translation size
            // of 10000, 100 becomes 1124, while 9000 would pass the size and wraps to 9000 - 10000
            // = -1000.
            if (relative >= -here && relative < static_cast<int64_t>(translationSize)) {
                const int64_t absolute = relative < static_cast<int64_t>(translationSize) - here
                                             ? relative + here
                                             : relative - static_cast<int64_t>(translationSize);
                const uint32_t stored = static_cast<uint32_t>(absolute);
                std::memcpy(&frame[i + 1], &stored, 4);
            }
        }
        // The four operand bytes are skipped even when left unchanged, so an 0xE8 among them does
        // not start another call.
        i += 5;
    }
}

}  // namespace

void EncodeE8(std::span<uint8_t> frame, uint32_t translationSize, uint32_t& position) {
    const std::vector<uint8_t> original(frame.begin(), frame.end());
    Translate(frame, translationSize, position);
    std::vector<uint8_t> check(frame.begin(), frame.end());
    uint32_t decoderPosition = position;
    lzx::TranslateE8(check.data(), static_cast<uint32_t>(check.size()), translationSize, decoderPosition);
    if (check != original) {
        throw std::runtime_error("E8 translation cannot represent this frame; use a translation size below 2^31");
    }
    position = decoderPosition;
}

}  // namespace lzxenc
