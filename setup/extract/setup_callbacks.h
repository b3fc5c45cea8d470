// The host callbacks that setup gives the cabinet reader: the cabinet library's POSIX host with
// its write wrapped, so that each written chunk advances the progress window and is followed by
// a pause that lets the progress be followed.
#pragma once

#include <cstdint>

#include "cabinet/codec.h"

namespace setup {

inline constexpr unsigned kWritePauseMs = 500;
// Names a shorter pause in milliseconds (0 to 500), for tests and scripted installations.
inline constexpr const char* kWritePauseVariable = "SETUP_WRITE_PAUSE_MS";

// Advances the progress window by count and pauses, before the handle is looked at; then writes.
int32_t SetupWrite(int32_t handle, const void* buffer, uint32_t count);

CabHostCallbacks SetupHostCallbacks();

}  // namespace setup
