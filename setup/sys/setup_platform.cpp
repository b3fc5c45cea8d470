/*
 * Wraps the system calls setup needs and returns their results as codes or strings, printing
 * nothing. Parent directories are made one level at a time through the same routine that makes a
 * single level, and its already-exists code lets that walk pass over folders that are there. The
 * functions share no state, so they may be called in any order.
 */
#include "setup/sys/setup_platform.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace setup {

int CreateDirectoryLevel(const std::string& path) {
    if (mkdir(path.c_str(), kDirectoryMode) == 0) return 0;
    if (errno != EEXIST) return errno;
    // EEXIST also comes back when a plain file holds the name, so stat decides; it follows links,
    // and a link to a directory counts as one.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? kErrorAlreadyExists : ENOTDIR;
}

int CreateParentDirectories(const std::string& path, std::string& failedPath) {
    // Each level from the top down; the first one is never the empty text before a leading '/'.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        // In "/srv//cgi/QPLite" the second slash of the pair is skipped, so the levels tried are
        // "/srv" and "/srv//cgi".
        if (path[slash - 1] == '/') continue;
        std::string parent = path.substr(0, slash);
        int code = CreateDirectoryLevel(parent);
        if (code != 0 && code != kErrorAlreadyExists) {
            failedPath = parent;
            return code;
        }
    }
    return 0;
}

std::string SystemErrorText(int code) {
    return std::string(std::strerror(code)) + " [Error Code: " + std::to_string(code) + "]";
}

unsigned long QueryOsVersion() {
    utsname name;
    return uname(&name) == 0 ? 0 : static_cast<unsigned long>(errno);
}

std::string RunningProgramPath() {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    // readlink writes no terminating zero, so the length sets the string's end.
    return std::string(buffer, static_cast<std::size_t>(length));
}

bool ReadEnvironment(const char* name, std::string& value) {
    const char* found = std::getenv(name);
    if (found == nullptr) return false;
    value = found;
    return true;
}

}  // namespace setup
