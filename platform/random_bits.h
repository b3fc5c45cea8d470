// Unpredictable numbers from the kernel's random source, for names an outsider must not guess
// (temporary files, MIME boundaries). Never blocks once the system has booted.
#pragma once

#include <cstdint>

namespace platform {

// 64 random bits.
std::uint64_t RandomBits64();

}  // namespace platform
