// The encoder's side of the E8 translation: relative call operands become absolute addresses
// within the translation size, so that the decoder's translation restores the frame exactly.
#pragma once

#include <cstdint>
#include <span>

namespace lzxenc {

// Translates one frame in place and advances `position` as the decoder will. Operands that reach
// into the frame's last 6 bytes stay as they are. Throws std::runtime_error if the decoder would
// not restore the frame (translation sizes or folder positions of 2^31 and more).
void EncodeE8(std::span<uint8_t> frame, uint32_t translationSize, uint32_t& position);

}  // namespace lzxenc
