// What the installer needs of the operating system beyond files: directory creation with the
// system's error code and its text, the version query, the running program's path, environment
// variables and pauses. Nothing here shows anything to the user.
#pragma once

#include <sys/types.h>

#include <string>

namespace setup {

// The permissions setup gives the directories it makes.
inline constexpr mode_t kDirectoryMode = 0755;

// The code a directory creation reports when the directory is already there.
inline constexpr int kErrorAlreadyExists = 183;

// Creates one directory level. 0 on success, kErrorAlreadyExists when the directory already
// exists, otherwise the system's error number (ENOTDIR when something else holds the name).
int CreateDirectoryLevel(const std::string& path);

// Creates every missing directory above path (not path itself). 0 on success, else the system's
// error number with the directory that could not be made in `failedPath`.
int CreateParentDirectories(const std::string& path, std::string& failedPath);

// The system's text for an error number, with the number: "Permission denied [Error Code: 13]".
std::string SystemErrorText(int code);

// 0 when the operating-system version can be read, else the system's error number.
unsigned long QueryOsVersion();

// Full path of the running program, or "" when it cannot be found.
std::string RunningProgramPath();

// The variable's value; false when it is not set.
bool ReadEnvironment(const char* name, std::string& value);

}  // namespace setup
