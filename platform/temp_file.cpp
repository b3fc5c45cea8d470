#include "platform/temp_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <span>
#include <unistd.h>

#include "platform/random_bits.h"

namespace platform {

namespace {

// With 64 random bits a clash is already unlikely; a few more tries get past planted names.
constexpr unsigned kMaxAttempts = 64;

// A slot is free, being filled or emptied by the program, or holding a path the signal handler
// may unlink. Only unlink and the atomics are touched in the handler; a path's memory is given
// and taken back by the program while its slot is busy.
enum SlotState : int { kFree, kBusy, kHeld };

struct TrackedPath {
    std::atomic<int> state{kFree};
    char* path = nullptr;
};

// Made once, its size following the settings, and never freed, so that a signal can always read it.
std::atomic<TrackedPath*> trackedPaths{nullptr};
std::atomic<std::size_t> trackedCount{0};

// Once, through a local static's guarded initialisation: std::call_once (pthread_once) makes a
// futex call each time it runs its function, a system call on every request.
void MakeTable(std::size_t count) {
    [[maybe_unused]] static const bool made = [count] {
        TrackedPath* table = new (std::nothrow) TrackedPath[count];
        if (table == nullptr) return false;  // no room to track: files are still made
        trackedCount.store(count, std::memory_order_relaxed);
        trackedPaths.store(table, std::memory_order_release);
        return true;
    }();
}

std::span<TrackedPath> Table() {
    TrackedPath* table = trackedPaths.load(std::memory_order_acquire);
    return table == nullptr ? std::span<TrackedPath>() : std::span(table, trackedCount.load(std::memory_order_relaxed));
}

void RemoveTrackedFiles(int signalNumber) {
    for (TrackedPath& slot : Table()) {
        if (slot.state.load(std::memory_order_acquire) == kHeld) unlink(slot.path);
    }
    // The handler was installed to run once: the default action now ends the process with the
    // signal, as it would have without us.
    raise(signalNumber);
}

void InstallSignalHandlers() {
    [[maybe_unused]] static const bool installed = [] {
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
        return true;
    }();
}

void Track(const std::string& path) {
    for (TrackedPath& slot : Table()) {
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) continue;
        slot.path = strdup(path.c_str());
        slot.state.store(slot.path != nullptr ? kHeld : kFree, std::memory_order_release);
        return;
    }
}

void Untrack(const std::string& path) {
    for (TrackedPath& slot : Table()) {
        int expected = kHeld;
        if (!slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) continue;
        const bool match = path == slot.path;
        if (match) {
            std::free(slot.path);
            slot.path = nullptr;
        }
        slot.state.store(match ? kFree : kHeld, std::memory_order_release);
        if (match) return;
    }
}

}  // namespace

void ReserveTempFiles(std::size_t count) { MakeTable(count); }

std::string CreateTempFile(std::string_view directory, std::string_view prefix, std::string& error) {
    MakeTable(kDefaultTrackedTempFiles);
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

void ForgetTempFile(const std::string& path) { Untrack(path); }

std::string SystemTempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace platform
