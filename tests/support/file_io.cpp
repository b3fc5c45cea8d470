/*
 * Thin wrappers over file streams and POSIX calls that keep no state between calls. A failed write
 * aborts the program, while reading, testing for existence and listing report failure as an empty
 * or false result.
 */
#include "tests/support/file_io.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fgtest {

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in its failed state too, so this test covers opening as well
    // as writing.
    if (!out) {
        std::fprintf(stderr, "cannot write '%s'\n", path.c_str());
        std::abort();
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    return bytes.str();
}

bool FileExists(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links and accepts directories, so a directory exists here and a
    // dangling link does not.
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order, so sorting is what lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace fgtest
