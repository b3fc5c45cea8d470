/*
 * Receives SIGTERM, SIGINT and SIGHUP through a descriptor instead of handlers: Open blocks them
 * and makes the descriptor, Next takes one signal at a time, and the destructor unblocks them.
 */
#include "platform/signal_events.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {

namespace {

sigset_t ServiceSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, number);
    return set;
}

}  // namespace

SignalEvents::~SignalEvents() {
    if (fd_ < 0) return;
    close(fd_);
    sigset_t set = ServiceSignals();
    // A signal still waiting unread is delivered now, with its usual effect.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

std::string SignalEvents::Open() {
    sigset_t set = ServiceSignals();
    // Blocked first, or a signal would take its usual action instead of waiting to be read.
    // Threads inherit the mask when they start, so Open belongs before them.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return "cannot block the signals";
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) return std::string("cannot receive signals: ") + std::strerror(errno);
    return "";
}

int SignalEvents::Next() {
    signalfd_siginfo info{};
    ssize_t got;
    do {
        got = read(fd_, &info, sizeof info);
    } while (got < 0 && errno == EINTR);
    // The descriptor does not block: with no signal waiting the read fails and the answer is 0.
    return got == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

}  // namespace platform
