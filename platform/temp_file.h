// Temporary files: a new, empty file with an unpredictable name `<prefix><16 hex digits>.TMP` (64
// random bits) in a directory, created exclusively with mode 0600, and the system's temporary
// directory. Every file made here stays in a table until RemoveTempFile removes it (or
// ForgetTempFile lets it go); SIGTERM, SIGINT and SIGHUP unlink the files of that table before the
// signal ends the process, so a request killed by a web server's time-out leaves none of its
// visitor's data behind. The table is made once, before the first file, with room for as many
// files as ReserveTempFiles was told the process may hold at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The table's room when ReserveTempFiles was not called before the first file.
inline constexpr std::size_t kDefaultTrackedTempFiles = 16;

// Makes the table with room for `count` files; only a call before the first file has an effect.
// Files beyond the room are made all the same, but a signal does not remove them.
void ReserveTempFiles(std::size_t count);

// Path of the new file, or the empty text on failure with the reason in `error`.
std::string CreateTempFile(std::string_view directory, std::string_view prefix, std::string& error);

// Removes a file (any file; one made by CreateTempFile also leaves the table). 0 or -1 as remove().
int RemoveTempFile(const std::string& path);

// A file made by CreateTempFile leaves the table and stays (it was renamed into place).
void ForgetTempFile(const std::string& path);

// $TMPDIR, else /tmp.
std::string SystemTempDirectory();

}  // namespace platform
