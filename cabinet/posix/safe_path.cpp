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

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsLinkAt(int dir, const std::string& name) {
    struct stat info;
    return fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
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
    if (path.empty()) return std::nullopt;
    return path;
}

bool TargetTree::Open(const std::string& directory) {
    dir_ = Fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir_.Valid();
}

std::optional<Fd> TargetTree::OpenParent(const std::string& relative, bool create, std::string* leaf,
                                         PathFailure& failure) const {
    Fd current(dup(dir_.Get()));
    if (!current.Valid()) {
        failure = {".", false, errno};
        return std::nullopt;
    }
    size_t start = 0;
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', start)) {
        const std::string part = relative.substr(start, slash - start);
        const std::string walked = relative.substr(0, slash);
        start = slash + 1;
        if (create && mkdirat(current.Get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
            failure = {walked, false, errno};
            return std::nullopt;
        }
        Fd next(openat(current.Get(), part.c_str(), kDirectoryFlags));
        if (!next.Valid()) {
            const int error = errno;
            failure = {walked, IsLinkAt(current.Get(), part), error};
            return std::nullopt;
        }
        current = std::move(next);
    }
    *leaf = relative.substr(start);
    return current;
}

}  // namespace cabposix
