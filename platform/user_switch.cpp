/*
 * Looks up a user, takes on its ids and groups, and then points HOME, USER and LOGNAME at it. The
 * environment changes only after each id check has passed.
 */
#include "platform/user_switch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string Failed(const char* what) { return std::string(what) + " failed: " + std::strerror(errno); }

}  // namespace

std::string SwitchToUser(const std::string& name) {
    passwd entry {};
    passwd* user = nullptr;
    std::vector<char> buffer(16384);
    const int error = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &user);
    if (user == nullptr) {
        return error != 0 ? "cannot look up the user '" + name + "': " + std::strerror(error)
                          : "there is no user '" + name + "'";
    }
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    if (geteuid() != 0) {
        // Without root there is nothing to switch: success needs both the real and the effective
        // user id to match already.
        if (getuid() == uid && geteuid() == uid) return {};
        return "only root can run as another user ('" + name + "')";
    }
    // The groups come first because setuid gives up the right to change them.
    if (setgid(gid) != 0) return Failed("setgid");
    if (initgroups(user->pw_name, gid) != 0) return Failed("initgroups");
    if (setuid(uid) != 0) return Failed("setuid");
    if (getuid() != uid || geteuid() != uid || getgid() != gid || getegid() != gid) {
        return "the user and group ids are not those of '" + name + "' after the switch";
    }
    // Skipped when the target is root itself, for whom both calls would succeed.
    if (uid != 0 && (setuid(0) == 0 || seteuid(0) == 0)) return "root's rights could be taken back after the switch";
    setenv("HOME", user->pw_dir, 1);
    setenv("USER", user->pw_name, 1);
    setenv("LOGNAME", user->pw_name, 1);
    return {};
}

}  // namespace platform
