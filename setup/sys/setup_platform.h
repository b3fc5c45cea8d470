// What the installer needs of the operating system beyond files: one-level directory creation
// with the system's error code, the version query, the running program's path, environment
// variables and pauses. Nothing here shows anything to the user.
#pragma once

#include <string>

namespace setup {

// The code a directory creation reports when the directory is already there.
inline constexpr int kErrorAlreadyExists = 183;

// Creates one directory level. 0 on success, kErrorAlreadyExists when the path already exists,
// otherwise the system's error number.
int CreateDirectoryLevel(const std::string& path);

// 0 when the operating-system version can be read, else the system's error number.
unsigned long QueryOsVersion();

// Full path of the running program, or "" when it cannot be found.
std::string RunningProgramPath();

// The variable's value; false when it is not set.
bool ReadEnvironment(const char* name, std::string& value);

void PauseMilliseconds(unsigned milliseconds);

}  // namespace setup
