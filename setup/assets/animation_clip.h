// The progress window's animation clip, built into the program: a letter travelling to a
// mailbox, one text line per frame, played repeatedly at a fixed rate.
#pragma once

#include <string>
#include <vector>

namespace setup {

inline constexpr int kAnimationFrameCount = 26;
inline constexpr int kAnimationFramesPerSecond = 10;

const std::vector<std::string>& AnimationFrames();

}  // namespace setup
