/*
 * Reports a tone as one formatted line on standard error.
 */
#include "platform/tone.h"

#include <cstdio>

namespace platform {

void SoundTone(int frequencyHz, int durationMs) {
    std::fprintf(stderr, "tone %d Hz %d ms\n", frequencyHz, durationMs);
}

}  // namespace platform
