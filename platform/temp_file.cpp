#include "platform/temp_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <unistd.h>

#include "platform/random_bits.h"

namespace platform {

namespace {

// With 64 random bits a clash is already unlikely; a few more tries get past planted names.
constexpr unsigned kMaxAttempts = 64;

// A slot is free, being filled or emptied by the program, or holding a path the signal handler
// may unlink. Only unlink and the atomics are touched in the handler.
enum SlotState : int { kFree, kBusy, kHeld };

struct TrackedPath {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

TrackedPath trackedPaths[kTrackedTempFiles];

void RemoveTrackedFiles(int signalNumber) {
    for (TrackedPath& slot : trackedPaths) {
        if (slot.state.load(std::memory_order_acquire) == kHeld) unlink(slot.path);
    }
    // The handler was installed to run once: the default action now ends the process with the
    // signal, as it would have without us.
    raise(signalNumber);
}

void InstallSignalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction previous {};
            sigaction(signalNumber, nullptr, &previous);
            if (previous.sa_handler == SIG_IGN) continue;  // e.g. started under nohup: stay deaf
            struct sigaction action {};
            action.sa_handler = RemoveTrackedFiles;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            sigaction(signalNumber, &action, nullptr);
        }
    });
}

void Track(const std::string& path) {
    if (path.size() >= PATH_MAX) return;
    for (TrackedPath& slot : trackedPaths) {
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(kHeld, std::memory_order_release);
        return;
    }
}

void Untrack(const std::string& path) {
    for (TrackedPath& slot : trackedPaths) {
        int expected = kHeld;
        if (!slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) continue;
        bool match = path == slot.path;
        slot.state.store(match ? kFree : kHeld, std::memory_order_release);
        if (match) return;
    }
}

}  // namespace

std::string CreateTempFile(std::string_view directory, std::string_view prefix, std::string& error) {
    InstallSignalHandlers();
    std::string base(directory);
    if (!base.empty() && base.back() != '/') base += '/';
    base += prefix;
    for (unsigned attempt = 0; attempt < kMaxAttempts; ++attempt) {
        char number[24];
        std::snprintf(number, sizeof number, "%016llX", static_cast<unsigned long long>(RandomBits64()));
        std::string path = base + number + ".TMP";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            Track(path);
            return path;
        }
        if (errno != EEXIST) {
            error = "could not create a temporary file in '" + std::string(directory) + "': " + std::strerror(errno);
            return {};
        }
    }
    error = "no free temporary file name left in '" + std::string(directory) + "'";
    return {};
}

int RemoveTempFile(const std::string& path) {
    int result = std::remove(path.c_str());
    Untrack(path);
    return result;
}

std::string SystemTempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace platform
