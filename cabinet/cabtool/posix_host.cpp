// POSIX files behind the cabinet reader's callbacks.
#include "cabinet/cabtool/posix_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace cabtool {

namespace {

// An unnamed file in the temporary directory, gone when closed.
int32_t OpenSpillFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/cabtool-spill-XXXXXX";
    // mkostemp replaces the X's in place, so it needs the string's writable buffer, and `pattern`
    // then holds the real name for unlink.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd == -1) return -1;
    // The open descriptor keeps the data reachable after the name is gone; the system frees the
    // space when it is closed.
    unlink(pattern.c_str());
    return fd;
}

// The low two bits hold one access mode, not separate flags; 0 and 3 both become read-only. The
// text and binary bits are ignored, since POSIX files have no such distinction.
int OpenFlagsOf(uint32_t flags) {
    int result = O_CLOEXEC;
    switch (flags & 0x3) {
    case CAB_OPEN_WRITE_ONLY:
        result |= O_WRONLY;
        break;
    case CAB_OPEN_READ_WRITE:
        result |= O_RDWR;
        break;
    default:
        result |= O_RDONLY;
        break;
    }
    if (flags & CAB_OPEN_CREATE) result |= O_CREAT;
    if (flags & CAB_OPEN_TRUNCATE) result |= O_TRUNC;
    if (flags & CAB_OPEN_EXCLUSIVE) result |= O_EXCL;
    if (flags & CAB_OPEN_APPEND) result |= O_APPEND;
    return result;
}

}  // namespace

// calloc may return null for a zero size, which the caller would take for a failed allocation, so
// at least one byte is requested. The memory comes back zeroed.
void* HostAlloc(uint32_t size) { return std::calloc(1, size == 0 ? 1 : size); }

void HostFree(void* memory) { std::free(memory); }

int32_t HostOpen(const char* name, uint32_t flags, uint32_t mode) {
    if (name[0] == '*') return OpenSpillFile();
    // The permission bits of the open convention are the POSIX ones (0x0180 is 0600).
    return open(name, OpenFlagsOf(flags), static_cast<mode_t>(mode & 0777));
}

// read may return less than asked, so this loops until `count` bytes are in or the file ends. A
// result below `count` therefore means end of file, and -1 an error.
int32_t HostRead(int32_t handle, void* buffer, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = read(handle, static_cast<char*>(buffer) + done, count - done);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the call before any byte was transferred, so the same request
            // is repeated.
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

int32_t HostWrite(int32_t handle, const void* buffer, uint32_t count) {
    // The sink is not a descriptor, so it must be caught before write; reporting the full count
    // makes it look like a complete write.
    if (handle == kSinkHandle) return static_cast<int32_t>(count);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = write(handle, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

int32_t HostClose(int32_t handle) {
    // Nothing was opened for the sink, and passing its value to close would fail.
    if (handle == kSinkHandle) return 0;
    return close(handle) == 0 ? 0 : -1;
}

int32_t HostSeek(int32_t handle, int32_t offset, int32_t origin) {
    // An origin outside the three known ones becomes -1 and is refused before lseek.
    const int whence = origin == CAB_SEEK_SET ? SEEK_SET : origin == CAB_SEEK_CUR ? SEEK_CUR : origin == CAB_SEEK_END ? SEEK_END : -1;
    if (whence == -1) return -1;
    const off_t at = lseek(handle, offset, whence);
    // Positions beyond INT32_MAX do not fit the callback's result and are reported as failure.
    return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

CabReader* CreateHostReader(CabError* error) {
    return CabReaderCreate(HostAlloc, HostFree, HostOpen, HostRead, HostWrite, HostClose, HostSeek, -1, error);
}

}  // namespace cabtool
