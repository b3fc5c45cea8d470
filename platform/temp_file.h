// Temporary files: a new, empty file with a unique name `<prefix><hex>.TMP` in a directory,
// created exclusively with mode 0600, and the system's temporary directory.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Path of the new file, or the empty text on failure with the reason in `error`.
std::string CreateTempFile(std::string_view directory, std::string_view prefix, std::string& error);

// $TMPDIR, else /tmp.
std::string SystemTempDirectory();

}  // namespace platform
