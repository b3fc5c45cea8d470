// Where the process stands: its current directory and the directory of the running program.
// Both are absolute paths without a trailing separator, or the empty text when unknown. Also
// where a path really leads once its links are followed.
#pragma once

#include <string>

namespace platform {

std::string CurrentDirectory();
std::string ProgramDirectory();

// The path with every link followed (absolute), or the path itself when it cannot be resolved
// (for instance when the file does not exist yet).
std::string ResolveLinks(const std::string& path);

}  // namespace platform
