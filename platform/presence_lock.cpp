/*
 * Uses POSIX record locks in two ways: Hold takes a shared one, which the destructor gives up by
 * closing the file, and PresenceHolder asks, without locking, who stands in the way of an
 * exclusive one.
 */
#include "platform/presence_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

PresenceLock::~PresenceLock() {
    if (fd_ >= 0) close(fd_);
}

std::string PresenceLock::Hold(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) return "cannot open '" + path + "': " + std::strerror(errno);
    // l_len stays 0, which means to the end of the file however long, so an empty file can be
    // locked too.
    struct flock shared{};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    int result;
    do {
        result = fcntl(fd_, F_SETLKW, &shared);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return "cannot lock '" + path + "': " + std::strerror(errno);
    return "";
}

pid_t PresenceHolder(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    struct flock probe{};
    probe.l_type = F_WRLCK;  // conflicts with any holder's shared lock
    probe.l_whence = SEEK_SET;
    // F_GETLK overwrites probe with a conflicting lock, or sets F_UNLCK when there is none; the
    // calling process's own lock never conflicts.
    pid_t holder = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? probe.l_pid : 0;
    close(fd);
    return holder;
}

}  // namespace platform
