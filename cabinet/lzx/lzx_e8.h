// The decoder's E8 translation: the 32-bit operands after 0xE8 bytes (x86 call instructions) of
// one frame of output are turned back from absolute into relative addresses. The frame's last
// 6 bytes are never changed.
#pragma once

#include <cstdint>

namespace lzx {

// Frames after this many in a folder are not translated.
inline constexpr uint32_t kE8FrameLimit = 32768;
// An 0xE8 byte in the last kE8Tail bytes of a frame is never translated.
inline constexpr uint32_t kE8Tail = 6;

// Translates `length` bytes in place with translation size `translationSize` (not 0) and adds
// `length` to `position`, the frame's offset in the folder's translated output.
void TranslateE8(uint8_t* data, uint32_t length, uint32_t translationSize, uint32_t& position);

}  // namespace lzx
