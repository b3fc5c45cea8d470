/*
 * Wraps one non-blocking inotify descriptor: Open creates it and adds the watch, the owner polls
 * it, and Read drains the queue into a single Events value.
 */
#include "platform/directory_watch.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

DirectoryWatch::~DirectoryWatch() {
    if (fd_ >= 0) close(fd_);
}

std::string DirectoryWatch::Open(const std::string& directory) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return std::string("cannot watch for new files: ") + std::strerror(errno);
    // A file written in place is reported when its writer closes it, not when it is created, so
    // its name does not arrive before its content. IN_ONLYDIR makes a path that is no directory
    // fail.
    uint32_t mask = IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (inotify_add_watch(fd_, directory.c_str(), mask) < 0) {
        return "cannot watch '" + directory + "': " + std::strerror(errno);
    }
    return "";
}

DirectoryWatch::Events DirectoryWatch::Read() {
    Events events;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            return events;  // EAGAIN: nothing more waits
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) events.overflowed = true;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) events.gone = true;
            if ((event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) && event->len > 0) events.names.emplace_back(event->name);
            // Records differ in size: len counts the name with its padding, so the next record
            // starts after header plus len.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace platform
