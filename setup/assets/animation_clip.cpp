/*
 * Draws the frames as text once, on the first call, and hands out the same list from then on.
 */
#include "setup/assets/animation_clip.h"

namespace setup {
namespace {

constexpr const char* kLetter = "[==]";
constexpr std::size_t kTrackWidth = 40;

std::vector<std::string> DrawFrames() {
    std::vector<std::string> frames;
    for (int i = 0; i < kAnimationFrameCount; ++i) {
        std::string track(kTrackWidth, '.');
        // Multiplying before dividing spreads the rounding: the letter starts at column 0, is at
        // 12 * 36 / 25 = 17 in frame 12, and ends at 36, flush with the track's right edge.
        std::size_t at = static_cast<std::size_t>(i) * (kTrackWidth - 4) / (kAnimationFrameCount - 1);
        track.replace(at, 4, kLetter);
        frames.push_back("~@~ " + track + " |#|");
    }
    return frames;
}

}  // namespace

const std::vector<std::string>& AnimationFrames() {
    static const std::vector<std::string> frames = DrawFrames();
    return frames;
}

}  // namespace setup
