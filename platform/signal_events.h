// The signals a service answers (SIGTERM and SIGINT: stop, SIGHUP: read the settings again),
// taken as events from a descriptor rather than by handlers: they are blocked in the calling
// thread and every thread it starts afterwards (so Open comes before any thread), and read from a
// signalfd. Programs started later get a clean signal mask (child_process.h).
#pragma once

#include <string>

namespace platform {

class SignalEvents {
public:
    SignalEvents() = default;
    ~SignalEvents();
    SignalEvents(const SignalEvents&) = delete;
    SignalEvents& operator=(const SignalEvents&) = delete;

    // "" or what failed.
    std::string Open();
    int Descriptor() const { return fd_; }
    // The number of the next signal that came, 0 when none waits.
    int Next();

private:
    int fd_ = -1;
};

}  // namespace platform
