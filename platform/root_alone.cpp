/*
 * Checks a path from the root directory down and returns the first reason found why someone other
 * than root could change what it names. WhyNotRootsAlone makes the path absolute and has Judge
 * walk it as given, since whoever controls a link on the way controls where it leads. If following
 * the links gives a different path, Judge walks that too, since the target's own directories may
 * not lie on the first one.
 */
#include "platform/root_alone.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <vector>

#include "platform/directories.h"

namespace platform {

namespace {

std::string UserName(uid_t uid) {
    const passwd* user = getpwuid(uid);
    return user != nullptr ? user->pw_name : "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    const group* entry = getgrgid(gid);
    return entry != nullptr ? entry->gr_name : "gid " + std::to_string(gid);
}

std::string Mode(mode_t mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// "/", then each directory below it on the way to the path, then the path.
std::vector<std::string> Steps(const std::string& absolute) {
    std::vector<std::string> steps = {"/"};
    // Cuts after each name and passes over repeated and trailing slashes: "/etc//x/" gives "/",
    // "/etc" and "/etc//x".
    for (std::size_t at = 1; at <= absolute.size(); ++at) {
        if ((at == absolute.size() || absolute[at] == '/') && absolute[at - 1] != '/') {
            steps.push_back(absolute.substr(0, at));
        }
    }
    return steps;
}

std::string Judge(const std::string& absolute) {
    bool parentIsShared = false;  // the directory above is sticky and writable by others
    const std::vector<std::string> steps = Steps(absolute);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        struct stat link {};
        if (lstat(step.c_str(), &link) != 0) {
            // The steps above have passed by now, so a missing one can be made by root alone,
            // unless the directory above is shared.
            if (errno != ENOENT) return "cannot examine " + step + ": " + std::strerror(errno);
            if (parentIsShared) return step + " does not exist, and others may make it in its directory first";
            return {};
        }
        // Asked of the link itself, as the stat below sees its target.
        if (S_ISLNK(link.st_mode) && link.st_uid != 0) return step + " is a link of " + UserName(link.st_uid);
        struct stat info {};
        if (stat(step.c_str(), &info) != 0) return "cannot examine " + step + ": " + std::strerror(errno);
        if (info.st_uid != 0) return step + " belongs to " + UserName(info.st_uid);
        // The sticky bit excuses a directory on the way, not the path itself: with the usual mode
        // 1777, "/tmp/x" passes the "/tmp" step, but "/tmp" alone is reported as writable by
        // everyone.
        const bool shared = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0 && i + 1 < steps.size();
        if ((info.st_mode & S_IWOTH) != 0 && !shared) {
            return step + " is writable by everyone (mode " + Mode(info.st_mode) + ")";
        }
        if ((info.st_mode & S_IWGRP) != 0 && !shared) {
            return step + " is writable by its group " + GroupName(info.st_gid) + " (mode " + Mode(info.st_mode) + ")";
        }
        parentIsShared = shared && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    }
    return {};
}

// Where the path leads once its links are followed; for a path not there yet, where its directory
// leads.
std::string Resolved(const std::string& absolute) {
    const std::string resolved = ResolveLinks(absolute);
    if (resolved != absolute) return resolved;
    // Unchanged text may mean that the last part does not exist, so its directory is resolved
    // alone: if /a leads to /b, "/a/new" becomes "/b/new".
    const std::size_t slash = absolute.rfind('/');
    if (slash == 0 || slash == std::string::npos) return absolute;
    const std::string directory = ResolveLinks(absolute.substr(0, slash));
    return directory + absolute.substr(slash);
}

}  // namespace

std::string WhyNotRootsAlone(const std::string& path) {
    if (path.empty()) return {};
    const std::string absolute = path.front() == '/' ? path : CurrentDirectory() + "/" + path;
    std::string problem = Judge(absolute);
    if (!problem.empty()) return problem;
    const std::string resolved = Resolved(absolute);
    return resolved == absolute ? std::string() : Judge(resolved);
}

}  // namespace platform
