// The system calls that make a file survive a crash, and the lock that marks a file as being
// worked on. A durable file is written through a new exclusive file, synced, renamed into place
// and its directory synced, so a reader sees either nothing or the whole file. A FileInUse lock
// is an advisory lock on the file itself; it is refused when the path no longer names the file
// that was locked (removed or replaced meanwhile), so two holders never work on one file.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Makes the directory and its missing parents (mode 0700). "" or what failed.
std::string MakeDirectories(const std::string& path);

// Creates a new file (mode 0600, failing when it exists) and opens it for writing; locked
// exclusively when `lock` is given (the lock then lives as long as *lock). Null with the error.
std::FILE* CreateExclusive(const std::string& path, int* lock, std::string& error);

// Flushes the stream, syncs its data to the disk and closes it. "" or what failed (a full disk).
std::string SyncAndClose(std::FILE* file);

// Renames a file and syncs the directory it moved into. "" or what failed.
std::string RenameDurably(const std::string& from, const std::string& to);

// Writes `content` into a new temporary file beside `target` (`<tempPrefix><hex>.TMP`), gives it
// `mode`, syncs it and renames it over the target, so that a crash leaves the old file or the new
// one, never half of one. False with the reason in `error`; the target is then unchanged.
bool ReplaceFile(const std::string& target, std::string_view content, mode_t mode, std::string_view tempPrefix,
                 std::string& error);

// The modification time of a file; 0 when it does not exist.
std::time_t ModificationTime(const std::string& path);

class FileInUse {
public:
    FileInUse() = default;
    ~FileInUse();
    FileInUse(const FileInUse&) = delete;
    FileInUse& operator=(const FileInUse&) = delete;

    // Takes the lock of the file without waiting; false when another holds it or the file is gone.
    bool Take(const std::string& path);
    // Holds a lock already taken on `fd` (as CreateExclusive takes it).
    void Adopt(int fd);
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
};

}  // namespace platform
