/*
 * Gives a file its final name only after its data is synced. A caller can go step by step, through
 * CreateExclusive, SyncAndClose and RenameDurably in that order, or leave it to ReplaceFile, which
 * does the like with a temporary file. FileInUse owns a descriptor whose open file carries the
 * lock, taken by path or adopted. Failure reads errno, so it has to run before any other call can
 * change it.
 */
#include "platform/durable_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/temp_file.h"

namespace platform {

namespace {

std::string Failure(const char* what, const std::string& path) {
    return std::string(what) + " '" + path + "': " + std::strerror(errno);
}

std::string ParentOf(const std::string& path) {
    // "a/b" gives "a", "/a" gives "/" and a bare "a" gives ".".
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string MakeDirectories(const std::string& path) {
    struct stat info{};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return "";
        errno = ENOTDIR;
        return Failure("cannot use", path);
    }
    std::string parent = ParentOf(path);
    if (parent != path && parent != "." && parent != "/") {
        // Parents come first: for "/a/b/c" with only "/a" present, this call makes "/a/b" before
        // mkdir below makes the last part.
        std::string error = MakeDirectories(parent);
        if (!error.empty()) return error;
    }
    // EEXIST counts as success: another process may have made the directory since the stat, and
    // for "a/b/" the recursion has already made "a/b".
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Failure("cannot make the directory", path);
    return "";
}

std::FILE* CreateExclusive(const std::string& path, int* lock, std::string& error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = Failure("cannot create", path);
        return nullptr;
    }
    if (lock != nullptr) {
        // The lock is on the open file, so it stays with the file through the rename into place.
        // Nobody else can hold the lock of a file made just now, so it is never waited for.
        *lock = dup(fd);
        // The duplicate shares the open file with fd, so closing the stream later does not drop
        // the lock while *lock stays open.
        if (*lock < 0 || flock(*lock, LOCK_EX | LOCK_NB) != 0) {
            error = Failure("cannot lock", path);
            if (*lock >= 0) close(*lock);
            *lock = -1;
            close(fd);
            unlink(path.c_str());
            return nullptr;
        }
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        error = Failure("cannot open", path);
        close(fd);
    }
    return file;
}

std::string SyncAndClose(std::FILE* file) {
    bool written = std::fflush(file) == 0 && !std::ferror(file);
    // fclose has to run even after a failure, to free the stream, and may overwrite errno; the
    // error of the step that failed first is kept for the message.
    int savedErrno = errno;
    bool synced = written && fsync(fileno(file)) == 0;
    if (written && !synced) savedErrno = errno;
    bool closed = std::fclose(file) == 0;
    if (written && synced && closed) return "";
    if (!written || !synced) errno = savedErrno;
    return std::string("cannot write the file: ") + std::strerror(errno);
}

std::string RenameDurably(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return Failure("cannot rename into", to);
    // The new name is an entry of the directory and survives a crash only once that is synced. An
    // error from here on comes after the file has already moved.
    std::string directory = ParentOf(to);
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure("cannot open the directory", directory);
    bool synced = fsync(fd) == 0;
    std::string error = synced ? "" : Failure("cannot sync the directory", directory);
    close(fd);
    return error;
}

bool ReplaceFile(const std::string& target, std::string_view content, mode_t mode, std::string_view tempPrefix,
                 std::string& error) {
    const std::size_t slash = target.rfind('/');
    // The temporary file must be on the target's file system, as rename cannot cross to another.
    // The slash is kept, so "/f" gives "/".
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string temp = CreateTempFile(directory, tempPrefix, error);
    if (temp.empty()) return false;
    int fd = open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0;
    if (!ok) error = Failure("could not open", temp);
    std::size_t written = 0;
    while (ok && written < content.size()) {
        ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A short write only moves the position on; a write of 0 bytes counts as a failure, so the
        // loop cannot spin.
        ok = n > 0;
        if (!ok) error = Failure("could not write", temp);
        else written += static_cast<std::size_t>(n);
    }
    // Mode and data are settled before the rename, so the target's name never leads to a file with
    // the wrong mode or unsynced content.
    if (ok && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) {
        error = Failure("could not finish", temp);
        ok = false;
    }
    // The descriptor is closed in every case, but its error is reported only when nothing failed
    // earlier.
    if (fd >= 0 && close(fd) != 0 && ok) {
        error = Failure("could not close", temp);
        ok = false;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        error = Failure("could not replace", target);
        ok = false;
    }
    if (ok) {
        ForgetTempFile(temp);  // the name is the target's now
    } else {
        RemoveTempFile(temp);
    }
    return ok;
}

std::time_t ModificationTime(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

FileInUse::~FileInUse() { Release(); }

bool FileInUse::Take(const std::string& path) {
    Release();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The file is looked up by descriptor and by name after the lock is taken, since the name may
    // have passed to another file between open and flock.
    struct stat opened{};
    struct stat named{};
    // Locked, but removed or replaced by its previous holder: that file is done with.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0 ||
        opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

// Ownership of fd passes to this object, which closes it in Release.
void FileInUse::Adopt(int fd) {
    Release();
    fd_ = fd;
}

void FileInUse::Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

}  // namespace platform
