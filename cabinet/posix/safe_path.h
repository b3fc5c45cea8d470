// Paths below a target directory that cannot lead out of it. A stored name becomes a relative
// path only without absolute or ".." parts; the path is then walked from the open target
// directory one component at a time with openat and O_NOFOLLOW | O_DIRECTORY, so a symbolic link
// planted anywhere below the target (at a directory's place or, see staged_file.h, the file's) is
// refused instead of followed. The target directory itself is taken as the user gave it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace cabposix {

// An owned file descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// Why a place below the target cannot be written: `part` is the relative path of the component
// at fault, `link` tells a planted symbolic link from other errors (errno in `error`).
struct PathFailure {
    std::string part;
    bool link = false;
    int error = 0;
};

// One sentence for a failure, e.g. "'www/Samples' is a symbolic link; nothing is written through
// links below the target directory" or "cannot create 'a/b': No such file or directory".
std::string DescribePathFailure(const PathFailure& failure);

// The stored name as a relative path: '\' becomes '/', optionally lower case, "." and empty parts
// dropped; nothing when the name is empty, absolute, names a directory (ends in a separator) or
// has a ".." part.
std::optional<std::string> RelativePathOf(std::string_view stored, bool lowercase = false);

// The open target directory.
class TargetTree {
public:
    TargetTree() = default;
    // A tree on a directory already open, e.g. one that OpenDirectory of another tree walked to.
    explicit TargetTree(Fd directory) : dir_(std::move(directory)) {}

    // False with errno set when the directory cannot be opened.
    bool Open(const std::string& directory);
    bool IsOpen() const { return dir_.Valid(); }

    // Another tree on the same open directory; not open when the descriptor cannot be duplicated.
    TargetTree Duplicate() const;

    // The directory that holds the file `relative` (a RelativePathOf result), with the file's name
    // in *leaf. Missing directories are made when `create` is set; otherwise they are a failure.
    std::optional<Fd> OpenParent(const std::string& relative, bool create, std::string* leaf,
                                 PathFailure& failure) const;

    // The directory `relative` itself (a RelativePathOf result), every component walked as
    // OpenParent walks directories; missing ones are made with `mode` (less the umask). *created,
    // when given, tells whether its last component was made by this call.
    std::optional<Fd> OpenDirectory(const std::string& relative, bool create, PathFailure& failure,
                                    bool* created = nullptr, mode_t mode = 0777) const;

private:
    std::optional<Fd> WalkDirectories(const std::string& directories, bool create, mode_t mode,
                                      PathFailure& failure, bool* createdLast) const;

    Fd dir_;
};

}  // namespace cabposix
