// Temporary files: a new, empty file with an unpredictable name `<prefix><16 hex digits>.TMP` (64
// random bits) in a directory, created exclusively with mode 0600, and the system's temporary
// directory. Every file made here stays in a fixed table until RemoveTempFile removes it; SIGTERM,
// SIGINT and SIGHUP unlink the files of that table before the signal ends the process, so a
// request killed by a web server's time-out leaves none of its visitor's data behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Files beyond this many at once are made all the same, but a signal does not remove them.
inline constexpr std::size_t kTrackedTempFiles = 16;

// Path of the new file, or the empty text on failure with the reason in `error`.
std::string CreateTempFile(std::string_view directory, std::string_view prefix, std::string& error);

// Removes a file (any file; one made by CreateTempFile also leaves the table). 0 or -1 as remove().
int RemoveTempFile(const std::string& path);

// $TMPDIR, else /tmp.
std::string SystemTempDirectory();

}  // namespace platform
