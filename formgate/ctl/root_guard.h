// formgatectl run as root acts only on what root alone can change. The settings name the program
// that delivers (Sendmail), the spool, the log and the temporary files; if the web server's user
// (or anyone else) could change one of them, a break-in into the web server would become root the
// next time the owner ran the queue by hand. So, as root, a command refuses, and says which path
// and why, unless every path it names is root's alone (platform/root_alone.h); the way out is
// --user, which drops to the web server's user before any setting is read.
#pragma once

#include <string>
#include <vector>

// A path a command would act on, and what it is to the command ("the settings file").
struct GuardedPath {
    std::string what;
    std::string path;  // empty: none (the check passes)
};

// True when the command may go on: the process is not root, or every path is root's alone.
// Otherwise writes why to standard error, naming `command` for the way out.
bool MayActAsRoot(const std::string& command, const std::vector<GuardedPath>& paths);

// A directory and each directory (or link) directly inside it (a spool's new/, failed/, ...).
std::vector<GuardedPath> DirectoryTree(const std::string& what, const std::string& directory);
