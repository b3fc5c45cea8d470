// Safe relative paths for extracted files.
#include "cabinet/cabtool/target_path.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

namespace cabtool {

std::optional<std::string> RelativePathOf(const std::string& stored, bool lowercase) {
    std::string path = stored;
    for (char& c : path) {
        if (c == '\\') c = '/';
        // tolower is undefined for negative values, which a plain char above 0x7F can have, hence
        // the cast.
        if (lowercase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Tested after the conversion, so a leading '\' is refused as well.
    if (path.empty() || path[0] == '/') return std::nullopt;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        // Only a whole part counts: "a/../b" is refused, "a..b" is accepted.
        if (part == "..") return std::nullopt;
        start = end + 1;
    }
    // A trailing slash leaves no file name to write to.
    if (path.back() == '/') return std::nullopt;
    return path;
}

bool CreateParentDirectories(const std::string& path) {
    // Starting at 1 skips a leading '/'. Parents come before children, and the last part, the file
    // itself, is not created.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace cabtool
