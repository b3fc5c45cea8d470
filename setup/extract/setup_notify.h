// The notify callback that setup gives the cabinet reader: every file goes to targetDir followed
// by its stored name (with '\' read as '/'), gets the cabinet's time stamp and is closed here.
// A file that cannot be created, or whose name would leave targetDir, stops the extraction after
// an "Error" box; a missing next cabinet is not asked for again. A file marked to run after
// extraction is made executable, since this platform runs no file without that permission.
#pragma once

#include <cstdint>
#include <string>

#include "cabinet/cab_reader.h"

namespace setup {

inline constexpr uint32_t kCopyFileOpenFlags = 0x0302;  // read and write, create, truncate
inline constexpr uint32_t kCopyFileMode = 0x0180;

int32_t SetupNotify(int32_t type, CabNotification* notification);

// The stored name as a relative path on this platform, or "" when it would leave the target
// directory (an absolute name or a ".." part).
std::string LocalNameFromCabinet(const char* storedName);

}  // namespace setup
