/*
 * Finds a file by trying a list of directories in order. The SearchInitFile forms fill in the
 * program's directory and the list, then hand over to SearchInitFileIn, which completes the file
 * name. That asks FindInDirectory about one directory after another until a path short enough
 * comes back.
 */
#include "platform/init_file_search.h"

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/ascii.h"
#include "platform/directories.h"
#include "platform/text_limit.h"

namespace platform {

std::vector<std::string> InitFileDirectories(const std::string& programDirectory) {
    std::vector<std::string> dirs = {programDirectory, CurrentDirectory(), "/etc"};
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        // With "/bin::/usr/bin" this adds "/bin", an empty entry and "/usr/bin". At the last
        // element colon is npos, and substr takes all that is left.
        dirs.emplace_back(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return dirs;
}

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file of that name in the directory, in any letter case; the exact spelling wins.
std::string FindInDirectory(const std::string& directory, const std::string& fileName) {
    std::string exact = directory + "/" + fileName;
    if (IsRegularFile(exact)) return exact;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
        // Entries come in the directory's own order, so of two names that differ from the wanted
        // one in case alone, the first one listed is taken.
        if (EqualsIgnoreCase(entry->d_name, fileName) && IsRegularFile(directory + "/" + entry->d_name)) {
            found = directory + "/" + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

std::string SearchInitFile(std::string_view name, std::string_view extension) {
    return SearchInitFile(name, extension, ProgramDirectory());
}

std::string SearchInitFile(std::string_view name, std::string_view extension, const std::string& programDirectory) {
    return SearchInitFileIn(name, extension, InitFileDirectories(programDirectory));
}

std::string SearchInitFileIn(std::string_view name, std::string_view extension,
                             const std::vector<std::string>& directories) {
    std::string fileName(name);
    // A dot anywhere counts as an extension, so "my.app" is left as it is.
    if (fileName.find('.') == std::string::npos) fileName += extension;
    for (const std::string& directory : directories) {
        if (directory.empty()) continue;  // an empty PATH element or an unknown directory
        std::string path = FindInDirectory(directory, fileName);
        // A path over the limit does not end the search; a later directory may give a shorter one.
        if (!path.empty() && path.size() <= kMaxPath) return path;
    }
    return {};
}

}  // namespace platform
