/*
 * Opens a lock file and blocks until its exclusive lock is granted. The constructor reports
 * failure through Held and Error, so callers check Held before they touch the guarded file. The
 * lock file stays behind after release.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/directories.h"

namespace platform {

FileLock::FileLock(const std::string& guardedPath) {
    std::string lockPath = ResolveLinks(guardedPath) + ".lock";
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = "could not open '" + lockPath + "': " + std::strerror(errno);
        return;
    }
    int result;
    // A signal can interrupt the wait, which is then simply started again.
    do {
        result = flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        error_ = "could not lock '" + lockPath + "': " + std::strerror(errno);
        close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
}

}  // namespace platform
