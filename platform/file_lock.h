// An exclusive advisory lock held for the lifetime of the object, taken on a lock file beside
// the file that it guards (`<path>.lock`), so that the guarded file itself may be replaced by a
// rename while the lock is held. A link is followed first: the lock lies beside the file it
// leads to, so every path to one file takes the same lock, in the directory a write replaces in.
#pragma once

#include <string>

namespace platform {

class FileLock {
public:
    explicit FileLock(const std::string& guardedPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace platform
