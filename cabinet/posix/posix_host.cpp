/*
 * Supplies the reader's memory and file callbacks on plain POSIX calls, with the descriptor itself
 * as the handle. An open translates the flags, opens the file, then applies truncation, append
 * position, deletion and access hints to the descriptor, closing it again if truncation,
 * positioning or deletion fails. Reads and writes loop over partial transfers and interrupted
 * calls. Close also consults the list of staged files, because a descriptor found there is
 * discarded together with its temporary file.
 */
#include "cabinet/posix/posix_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "cabinet/posix/staged_file.h"

namespace cabposix {
namespace {

constexpr int32_t kAnyCpu = -1;

// An unnamed file in the temporary directory, gone when closed.
int OpenSpillFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/cabinet-spill-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd == -1) return -1;
    // The name goes at once while the open descriptor keeps the file alive, so the space is freed
    // even if the process is killed.
    unlink(pattern.c_str());
    return fd;
}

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
        // Applies only to a newly created file, less the umask. A 0444 file can still be written
        // through the descriptor that creates it, since the mode is checked by later opens.
        mode = (permissionMode & kModeWrite) ? 0666 : 0444;
    }
    int fd;
    do {
        fd = open(name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool ApplyAfterOpen(int fd, const char* name, uint32_t openFlags) {
    // Truncating needs a writable descriptor: with read-only or no access ftruncate fails, and the
    // whole open with it.
    if ((openFlags & CAB_OPEN_TRUNCATE) && ftruncate(fd, 0) != 0) return false;
    // Sets the starting position only; unlike with O_APPEND, a later seek moves where writes land.
    if ((openFlags & CAB_OPEN_APPEND) && lseek(fd, 0, SEEK_END) < 0) return false;
    // Without the create flag the temporary bit is ignored, so an existing file that is merely
    // opened keeps its name.
    if ((openFlags & CAB_OPEN_CREATE) && (openFlags & kOpenTemporary) && unlink(name) != 0) return false;
    if (openFlags & kOpenRandom) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    if (openFlags & kOpenSequential) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

}  // namespace

void* PosixAlloc(uint32_t size) { return std::calloc(1, size == 0 ? 1 : size); }

void PosixFree(void* memory) { std::free(memory); }

int32_t PosixOpen(const char* name, uint32_t openFlags, uint32_t permissionMode) {
    if (name[0] == '*') return OpenSpillFile();
    const int fd = OpenDescriptor(name, openFlags, permissionMode);
    if (fd < 0) return -1;
    if (!ApplyAfterOpen(fd, name, openFlags)) {
        close(fd);
        return -1;
    }
    return fd;
}

int32_t PosixRead(int32_t handle, void* buffer, uint32_t count) {
    if (handle == -1) return -1;
    uint32_t done = 0;
    // A single read may return less than asked before the end of the file, so only a result of 0
    // ends the loop early.
    while (done < count) {
        const ssize_t got = read(handle, static_cast<char*>(buffer) + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<uint32_t>(got);
    }
    return static_cast<int32_t>(done);
}

int32_t PosixWrite(int32_t handle, const void* buffer, uint32_t count) {
    if (handle == -1) return -1;
    uint32_t done = 0;
    while (done < count) {
        const ssize_t put = write(handle, static_cast<const char*>(buffer) + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        // A result of 0 counts as a failure, since retrying it could loop without progress.
        if (put <= 0) return -1;
        done += static_cast<uint32_t>(put);
    }
    return static_cast<int32_t>(done);
}

int32_t PosixClose(int32_t handle) {
    if (handle == -1) return -1;
    // CommitStaged takes a file off the list, so a staged descriptor arriving here was not
    // committed.
    if (IsStaged(handle)) return DiscardStaged(handle) ? 0 : -1;
    return close(handle) == 0 ? 0 : -1;
}

int32_t PosixSeek(int32_t handle, int32_t offset, int32_t origin) {
    if (handle == -1) return -1;
    int whence;
    switch (origin) {
        case CAB_SEEK_SET: whence = SEEK_SET; break;
        case CAB_SEEK_CUR: whence = SEEK_CUR; break;
        case CAB_SEEK_END: whence = SEEK_END; break;
        default: return -1;
    }
    const off_t position = lseek(handle, offset, whence);
    // The callback answers in 32 bits, so a position past 2,147,483,647 is reported as a failure
    // instead of wrapping.
    if (position < 0 || position > INT32_MAX) return -1;
    return static_cast<int32_t>(position);
}

CabHostCallbacks PosixHostCallbacks() {
    return {PosixAlloc, PosixFree, PosixOpen, PosixRead, PosixWrite, PosixClose, PosixSeek};
}

CabReader* CreateReader(const CabHostCallbacks& host, CabError* error) {
    return CabReaderCreate(host.alloc, host.free, host.open, host.read, host.write, host.close, host.seek, kAnyCpu,
                           error);
}

}  // namespace cabposix
