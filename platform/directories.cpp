/*
 * Asks the system for paths and turns a failed call into a plain value: the empty text for the two
 * directories, the unchanged input for ResolveLinks.
 */
#include "platform/directories.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace platform {

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return {};
    return buffer;
}

std::string ProgramDirectory() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the text is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // "/opt/app/tool" gives "/opt/app"; "/tool" gives "/", not the empty text that means unknown.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ResolveLinks(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace platform
