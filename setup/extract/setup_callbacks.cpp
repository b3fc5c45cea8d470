#include "setup/extract/setup_callbacks.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "cabinet/codec.h"
#include "setup/extract/extraction_host.h"
#include "setup/sys/setup_platform.h"

namespace setup {
namespace {

int AccessFlags(uint32_t openFlags) {
    switch (openFlags & 0x0003) {
        case CAB_OPEN_READ_ONLY: return O_RDONLY;
        case CAB_OPEN_WRITE_ONLY: return O_WRONLY;
        case CAB_OPEN_READ_WRITE: return O_RDWR;
        default: return O_PATH;  // no access: the handle can name the file, not read or write it
    }
}

int OpenDescriptor(const char* name, uint32_t openFlags, uint32_t permissionMode) {
    int flags = AccessFlags(openFlags) | O_CLOEXEC;
    mode_t mode = 0;
    if (openFlags & CAB_OPEN_CREATE) {
        if (flags & O_PATH) flags = O_RDONLY | O_CLOEXEC;  // creating needs a real open
        flags |= O_CREAT;
        if (openFlags & CAB_OPEN_EXCLUSIVE) flags |= O_EXCL;
        mode = (permissionMode & kModeWrite) ? 0666 : 0444;
    }
    int fd;
    do {
        fd = open(name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool ApplyAfterOpen(int fd, const char* name, uint32_t openFlags) {
    if ((openFlags & CAB_OPEN_TRUNCATE) && ftruncate(fd, 0) != 0) return false;
    if ((openFlags & CAB_OPEN_APPEND) && lseek(fd, 0, SEEK_END) < 0) return false;
    if ((openFlags & CAB_OPEN_CREATE) && (openFlags & kOpenTemporary) && unlink(name) != 0) return false;
    if (openFlags & kOpenRandom) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    if (openFlags & kOpenSequential) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

// Tests and scripted installations may shorten the pause; nobody else needs to.
unsigned WritePauseMs() {
    static const unsigned pause = [] {
        std::string value;
        if (!ReadEnvironment(kWritePauseVariable, value) || value.empty()) return kWritePauseMs;
        char* end = nullptr;
        unsigned long parsed = std::strtoul(value.c_str(), &end, 10);
        return *end == '\0' && parsed <= kWritePauseMs ? static_cast<unsigned>(parsed) : kWritePauseMs;
    }();
    return pause;
}

}  // namespace

// A request for nothing still gets a block of its own, so that it cannot read as a failure.
void* SetupAlloc(uint32_t size) { return std::calloc(1, size == 0 ? 1 : size); }

void SetupFree(void* memory) { std::free(memory); }

int32_t SetupOpen(const char* name, uint32_t openFlags, uint32_t permissionMode) {
    int fd = OpenDescriptor(name, openFlags, permissionMode);
    if (fd < 0) return -1;
    if (!ApplyAfterOpen(fd, name, openFlags)) {
        close(fd);
        return -1;
    }
    return fd;
}

int32_t SetupRead(int32_t handle, void* buffer, uint32_t count) {
    if (handle == -1) return -1;
    if (count == 0) return 0;
    // A read of a file gives the whole count unless the file ends first.
    uint32_t done = 0;
    while (done < count) {
        ssize_t got = read(handle, static_cast<char*>(buffer) + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<uint32_t>(got);
    }
    return static_cast<int32_t>(done);
}

int32_t SetupWrite(int32_t handle, const void* buffer, uint32_t count) {
    ExtractionHost& host = TheExtractionHost();
    if (host.progress != nullptr)
        host.progress->SetProgress(nullptr, host.progress->Position() + count, ExtractProgressDialog::kUnchanged);
    PauseMilliseconds(WritePauseMs());
    if (handle == -1) return -1;
    if (count == 0) return 0;
    uint32_t done = 0;
    while (done < count) {
        ssize_t put = write(handle, static_cast<const char*>(buffer) + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return -1;
        done += static_cast<uint32_t>(put);
    }
    return static_cast<int32_t>(done);
}

int32_t SetupClose(int32_t handle) {
    if (handle == -1) return -1;
    return close(handle) == 0 ? 0 : -1;
}

int32_t SetupSeek(int32_t handle, int32_t offset, int32_t origin) {
    if (handle == -1) return -1;
    int whence;
    switch (origin) {
        case CAB_SEEK_SET: whence = SEEK_SET; break;
        case CAB_SEEK_CUR: whence = SEEK_CUR; break;
        case CAB_SEEK_END: whence = SEEK_END; break;
        default: return -1;
    }
    off_t position = lseek(handle, offset, whence);
    if (position < 0 || position > INT32_MAX) return -1;
    return static_cast<int32_t>(position);
}

}  // namespace setup
