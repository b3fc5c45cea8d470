// A tone of a frequency and a length. There is no speaker to drive, so the tone is a line on
// standard error ("tone 1800 Hz 500 ms"); it never blocks.
#pragma once

namespace platform {

void SoundTone(int frequencyHz, int durationMs);

}  // namespace platform
