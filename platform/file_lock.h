// An exclusive advisory lock held for the lifetime of the object, taken on a lock file beside
// the file that it guards (`<path>.lock`), so that the guarded file itself may be replaced by a
// rename while the lock is held. A link is followed first: the lock lies beside the file it
// leads to, so every path to one file takes the same lock, in the directory a write replaces in.
// The lock file is its owner's alone (0600, an older one is made so): another user who could
// open it could hold it, shared or not, and make every run wait. And no run waits for ever: a
// lock not had within the time limit is given up.
#pragma once

#include <chrono>
#include <string>

namespace platform {

// How long a lock is waited for before it is given up.
inline constexpr std::chrono::milliseconds kLockWait{10000};

class FileLock {
public:
    explicit FileLock(const std::string& guardedPath, std::chrono::milliseconds wait = kLockWait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    // Not held because another process held the lock for the whole time limit.
    bool TimedOut() const { return timedOut_; }
    // Why it is not held; names the lock file.
    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    bool timedOut_ = false;
    std::string error_;
};

}  // namespace platform
