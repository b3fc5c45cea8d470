#include "platform/user_switch.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool RunningAsRoot() { return geteuid() == 0; }

std::string BecomeUser(const std::string& name) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (found == nullptr) return "no user '" + name + "'" + (error != 0 ? std::string(": ") + std::strerror(error) : "");
    if (found->pw_uid == 0) return "'" + name + "' is root";
    if (initgroups(found->pw_name, found->pw_gid) != 0 || setgid(found->pw_gid) != 0 || setuid(found->pw_uid) != 0) {
        return "cannot become '" + name + "': " + std::strerror(errno);
    }
    if (setuid(0) == 0 || geteuid() == 0) return "root could be taken back after becoming '" + name + "'";
    return "";
}

}  // namespace platform
