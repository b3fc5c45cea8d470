// Files arriving in one directory, told by the kernel (inotify) instead of found by looking: the
// names renamed or written into it. The queue of the kernel can overflow and the directory can
// be removed or moved away; both are told apart from arrivals, so the caller can look through
// the directory instead, or give up. The descriptor is for poll(); Read never waits.
#pragma once

#include <string>
#include <vector>

namespace platform {

class DirectoryWatch {
public:
    DirectoryWatch() = default;
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Starts watching; "" or what failed.
    std::string Open(const std::string& directory);
    int Descriptor() const { return fd_; }

    struct Events {
        std::vector<std::string> names;  // in the order they came
        bool overflowed = false;         // some were lost: look through the directory
        bool gone = false;               // the directory was removed or moved
    };
    Events Read();

private:
    int fd_ = -1;
};

}  // namespace platform
