/*
 * Swaps descriptor 1 for a memory file and back again; saved_ is 0 or more just while a capture
 * runs, so a second Start or Stop changes nothing.
 */
#include "platform/output_capture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

OutputCapture::~OutputCapture() { Stop(); }

bool OutputCapture::Start() {
    if (saved_ >= 0) return true;
    // What stdio still buffers was written before the capture and must reach the old output first.
    std::fflush(stdout);
    capture_ = memfd_create("answer", MFD_CLOEXEC);
    if (capture_ < 0) return false;
    saved_ = dup(STDOUT_FILENO);
    if (saved_ < 0 || dup2(capture_, STDOUT_FILENO) < 0) {
        if (saved_ >= 0) close(saved_);
        close(capture_);
        saved_ = capture_ = -1;
        return false;
    }
    return true;
}

std::string OutputCapture::Stop() {
    if (saved_ < 0) return {};
    // Flushed before the switch back, or buffered text would miss the capture.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
    std::string captured;
    char buffer[16384];
    ssize_t got;
    off_t offset = 0;
    // The writes left the file position at the end, so the reads give their own offset from 0.
    while ((got = pread(capture_, buffer, sizeof buffer, offset)) != 0) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        captured.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    close(capture_);
    capture_ = -1;
    return captured;
}

}  // namespace platform
