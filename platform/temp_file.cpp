#include "platform/temp_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Enough attempts to get past any run of names that other processes hold.
constexpr unsigned kMaxAttempts = 65536;

unsigned FirstCandidate() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(now.tv_nsec);
}

}  // namespace

std::string CreateTempFile(std::string_view directory, std::string_view prefix, std::string& error) {
    std::string base(directory);
    if (!base.empty() && base.back() != '/') base += '/';
    base += prefix;
    unsigned candidate = FirstCandidate();
    for (unsigned attempt = 0; attempt < kMaxAttempts; ++attempt, ++candidate) {
        char number[16];
        std::snprintf(number, sizeof number, "%X", candidate & 0xFFFFu);
        std::string path = base + number + ".TMP";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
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

std::string SystemTempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace platform
