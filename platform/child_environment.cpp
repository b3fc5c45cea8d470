/*
 * Builds the list afresh from fixed text, named lookups in the inherited environment and one in
 * the user database, so a variable not named here never reaches a child.
 */
#include "platform/child_environment.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> environment = {std::string("PATH=") + kChildPath};
    for (const char* name : {"LANG", "LC_ALL"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    // The user database, not the inherited HOME, which the caller's environment could set.
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry, so found is checked too; HOME is then
    // left out.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        environment.push_back(std::string("HOME=") + found->pw_dir);
    }
    if (const char* value = std::getenv("PGPPATH")) environment.push_back(std::string("PGPPATH=") + value);
    return environment;
}

}  // namespace platform
