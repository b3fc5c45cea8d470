// Where the process stands: its current directory and the directory of the running program.
// Both are absolute paths without a trailing separator, or the empty text when unknown.
#pragma once

#include <string>

namespace platform {

std::string CurrentDirectory();
std::string ProgramDirectory();

}  // namespace platform
