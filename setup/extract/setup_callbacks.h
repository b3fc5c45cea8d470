// The host callbacks that setup gives the cabinet reader: the cabinet library's POSIX host with
// its write wrapped, so that each written chunk advances the progress window (which draws at
// once; nothing waits for it).
#pragma once

#include <cstdint>

#include "cabinet/codec.h"

namespace setup {

// Advances the progress window by count, before the handle is looked at; then writes.
int32_t SetupWrite(int32_t handle, const void* buffer, uint32_t count);

CabHostCallbacks SetupHostCallbacks();

}  // namespace setup
