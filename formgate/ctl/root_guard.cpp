/*
 * Decides whether a command started as root may touch the paths it names, and lists a directory's
 * parts for such a check. MayActAsRoot passes other users at once and otherwise stops at the first
 * path with a problem, so only that one is printed.
 */
#include "formgate/ctl/root_guard.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/root_alone.h"

bool MayActAsRoot(const std::string& command, const std::vector<GuardedPath>& paths) {
    if (geteuid() != 0) return true;
    for (const GuardedPath& guarded : paths) {
        const std::string problem = platform::WhyNotRootsAlone(guarded.path);
        if (problem.empty()) continue;
        std::fprintf(stderr,
                     "formgatectl %s: refusing to run as root: %s %s can be changed by others than root: %s.\n"
                     "  Root would start programs and write files that another user chose. Run it as the web "
                     "server's user\n  (formgatectl --user www-data %s ...), or make the path and every directory "
                     "above it root's alone.\n",
                     command.c_str(), guarded.what.c_str(), guarded.path.c_str(), problem.c_str(), command.c_str());
        return false;
    }
    return true;
}

std::vector<GuardedPath> DirectoryTree(const std::string& what, const std::string& directory) {
    // The directory itself is listed even when it cannot be opened, so the check still covers it.
    std::vector<GuardedPath> paths = {{what, directory}};
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return paths;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string path = directory + "/" + name;
        struct stat info {};
        // lstat looks at a link itself and not its target, so links are listed too; regular files
        // are left out, and so is an entry that vanishes before the call.
        if (name != "." && name != ".." && lstat(path.c_str(), &info) == 0 &&
            (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode))) {
            paths.push_back({what, path});
        }
    }
    closedir(listing);
    return paths;
}
