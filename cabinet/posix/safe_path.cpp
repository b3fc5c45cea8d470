/*
 * Turns stored names into relative paths and opens directories below a target one component at a
 * time. RelativePathOf does the textual part; OpenParent and OpenDirectory hand their path to one
 * shared walk, which starts from a duplicate of the target's descriptor and uses each opened
 * directory as the base of the next lookup. Since the walk holds descriptors and not path strings,
 * renaming a directory already passed does not redirect it. Failures name the path up to the
 * component at fault.
 */
#include "cabinet/posix/safe_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "cabinet/display_name.h"

namespace cabposix {
namespace {

// O_NOFOLLOW covers only the last component of a path, which is enough because each openat gets a
// single component.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsLinkAt(int dir, const std::string& name) {
    struct stat info;
    return fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) close(fd_);
}

std::string DescribePathFailure(const PathFailure& failure) {
    const std::string part = "'" + CabDisplayName(failure.part) + "'";
    if (failure.link) return part + " is a symbolic link; nothing is written through links below the target directory";
    return "cannot create " + part + ": " + std::strerror(failure.error);
}

std::optional<std::string> RelativePathOf(std::string_view stored, bool lowercase) {
    if (stored.empty() || stored.front() == '\\' || stored.front() == '/') return std::nullopt;
    if (stored.back() == '\\' || stored.back() == '/') return std::nullopt;
    std::string path;
    size_t start = 0;
    // Both separators split: WWW\.\Docs/a.htm gives WWW, ., Docs and a.htm, joined as
    // WWW/Docs/a.htm. After the last part start is size + 1, which ends the loop.
    while (start <= stored.size()) {
        size_t end = stored.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = stored.size();
        std::string part(stored.substr(start, end - start));
        start = end + 1;
        if (part == "..") return std::nullopt;
        if (part.empty() || part == ".") continue;
        if (lowercase)
            for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!path.empty()) path += '/';
        path += part;
    }
    // A name such as "." passes the checks above yet leaves no part.
    if (path.empty()) return std::nullopt;
    return path;
}

bool TargetTree::Open(const std::string& directory) {
    // A failed open also drops the directory held before, so the tree is then not open.
    dir_ = Fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir_.Valid();
}

TargetTree TargetTree::Duplicate() const {
    return TargetTree(Fd(dir_.Valid() ? fcntl(dir_.Get(), F_DUPFD_CLOEXEC, 0) : -1));
}

std::optional<Fd> TargetTree::WalkDirectories(const std::string& directories, bool create, mode_t mode,
                                              PathFailure& failure, bool* createdLast) const {
    // Walking on a duplicate leaves dir_ open for later calls, and an empty path yields the target
    // directory itself.
    Fd current(fcntl(dir_.Get(), F_DUPFD_CLOEXEC, 0));
    if (!current.Valid()) {
        failure = {".", false, errno};
        return std::nullopt;
    }
    if (createdLast != nullptr) *createdLast = false;
    for (size_t start = 0; start < directories.size();) {
        size_t slash = directories.find('/', start);
        if (slash == std::string::npos) slash = directories.size();
        const std::string part = directories.substr(start, slash - start);
        const std::string walked = directories.substr(0, slash);
        start = slash + 1;
        if (part.empty()) continue;
        // O_NOFOLLOW would not stop "..", which is a directory and not a link, so the walk refuses
        // it here whatever the caller passed.
        if (part == "." || part == "..") {
            failure = {walked, false, EINVAL};
            return std::nullopt;
        }
        bool made = false;
        if (create) {
            made = mkdirat(current.Get(), part.c_str(), mode) == 0;
            // EEXIST says only that the name is taken, perhaps by a file or a link; the openat
            // below decides whether it is a directory.
            if (!made && errno != EEXIST) {
                failure = {walked, false, errno};
                return std::nullopt;
            }
        }
        Fd next(openat(current.Get(), part.c_str(), kDirectoryFlags));
        if (!next.Valid()) {
            // Saved first, because the fstatat in IsLinkAt may overwrite errno.
            const int error = errno;
            failure = {walked, IsLinkAt(current.Get(), part), error};
            return std::nullopt;
        }
        // Overwritten at each component, so the last one decides: for a/b with a present and b
        // missing it ends as true.
        if (createdLast != nullptr) *createdLast = made;
        // Closes the directory just left, so the walk holds at most two descriptors of its own.
        current = std::move(next);
    }
    return current;
}

std::optional<Fd> TargetTree::OpenParent(const std::string& relative, bool create, std::string* leaf,
                                         PathFailure& failure) const {
    // For a/b/c.txt the leaf is c.txt and the walk covers a/b. The leaf itself is not examined
    // here.
    const size_t slash = relative.rfind('/');
    *leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return WalkDirectories(slash == std::string::npos ? std::string() : relative.substr(0, slash), create, 0777,
                           failure, nullptr);
}

std::optional<Fd> TargetTree::OpenDirectory(const std::string& relative, bool create, PathFailure& failure,
                                            bool* created, mode_t mode) const {
    return WalkDirectories(relative, create, mode, failure, created);
}

}  // namespace cabposix
