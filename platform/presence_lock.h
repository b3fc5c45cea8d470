// A lock file that shows which processes run a service: each holds a shared lock on it for as
// long as it lives, several at once if need be, and anyone may ask whether one is held and by
// which process. The locks are POSIX record locks, so they go with the process (a killed one
// leaves none behind) and programs it starts never hold them.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

class PresenceLock {
public:
    PresenceLock() = default;
    ~PresenceLock();
    PresenceLock(const PresenceLock&) = delete;
    PresenceLock& operator=(const PresenceLock&) = delete;

    // Creates the file when missing (mode 0644) and holds the lock; "" or what failed.
    std::string Hold(const std::string& path);

private:
    int fd_ = -1;
};

// The process id of one holder; 0 when none holds it (or there is no file).
pid_t PresenceHolder(const std::string& path);

}  // namespace platform
