/*
 * Keeps processes apart through a separate lock file beside the guarded one: the constructor opens
 * or creates it and waits a bounded time for an exclusive flock, which the object holds until it
 * is destroyed. After a failure fd_ is negative and error_ tells why. The lock file is not removed
 * here, so later holders meet on the same file.
 */
#include "platform/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/directories.h"

namespace platform {

namespace {

constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{50};

// flock has no time limit of its own: try without blocking, with pauses that grow to a bound.
// 0, or the errno of the last try (EWOULDBLOCK when the time ran out).
int LockWithin(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause = kFirstPause;
    for (;;) {
        // The try comes before the look at the clock, so a wait of 0 still makes one attempt.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return EWOULDBLOCK;
        // Pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, each cut to the time left, so a last try
        // falls just after the deadline.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

std::string Duration(std::chrono::milliseconds time) {
    if (time.count() % 1000 != 0) return std::to_string(time.count()) + " ms";
    return std::to_string(time.count() / 1000) + " seconds";
}

}  // namespace

FileLock::FileLock(const std::string& guardedPath, std::chrono::milliseconds wait) {
    // Links are resolved first, so that processes reaching one file by different names share one
    // lock.
    std::string lockPath = ResolveLinks(guardedPath) + ".lock";
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = "could not open '" + lockPath + "': " + std::strerror(errno);
        return;
    }
    struct stat info {};
    // The mode given to open counts only for a new file; an existing one with wider access, such
    // as 0644, is narrowed here by its owner.
    if (fstat(fd_, &info) == 0 && (info.st_mode & 077) != 0 && info.st_uid == geteuid()) fchmod(fd_, 0600);
    int result = LockWithin(fd_, wait);
    if (result != 0) {
        timedOut_ = result == EWOULDBLOCK;
        error_ = timedOut_ ? "could not lock '" + lockPath + "' within " + Duration(wait) + ": another process holds it"
                           : "could not lock '" + lockPath + "': " + std::strerror(result);
        close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
}

}  // namespace platform
