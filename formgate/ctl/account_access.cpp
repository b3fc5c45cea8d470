/*
 * Answers access questions for an account by taking its uid and groups from the user database and
 * comparing them with the owner and mode bits of files. MayAccess resolves links and needs search
 * permission on the directories above before it judges the path itself; WritablePlaceOf asks it
 * again on the way up. The process never changes its identity, so a path that it cannot stat
 * itself counts as not accessible.
 */
#include "formgate/ctl/account_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

Account FromEntry(const passwd& entry) {
    Account account{entry.pw_name, entry.pw_uid, {}};
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // A negative result means the buffer was too small, and count then holds the number needed: an
    // account in 100 groups fails with 64 slots and is read by the second call with 100.
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count);
    }
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    if (std::find(groups.begin(), groups.end(), entry.pw_gid) == groups.end()) groups.push_back(entry.pw_gid);
    account.groups = std::move(groups);
    return account;
}

// "/etc/x" gives "/etc", "/etc" gives "/", and a bare name gives ".".
std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<Account> LookUpAccount(const std::string& name) {
    const passwd* entry = getpwnam(name.c_str());
    if (entry == nullptr) return std::nullopt;
    return FromEntry(*entry);
}

Account CurrentAccount() {
    const passwd* entry = getpwuid(geteuid());
    if (entry != nullptr) return FromEntry(*entry);
    return {std::to_string(geteuid()), geteuid(), {getegid()}};
}

namespace {

// The bits alone, for the path itself.
bool ModeAllows(const Account& account, const std::string& path, Access access) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    // The mask holds the wanted bit for all three classes; the tests below cut it down to the one
    // class that applies.
    const mode_t any = access == Access::kRead ? (S_IRUSR | S_IRGRP | S_IROTH)
                       : access == Access::kWrite ? (S_IWUSR | S_IWGRP | S_IWOTH)
                                                  : (S_IXUSR | S_IXGRP | S_IXOTH);
    if (account.uid == 0) return access != Access::kExecute || (status.st_mode & any) != 0;
    // The first class that fits decides alone: the owner of a file with mode 0044 may not read it,
    // although others may.
    if (status.st_uid == account.uid) return access == Access::kWrite || (status.st_mode & any & S_IRWXU) != 0;
    const bool inGroup = std::find(account.groups.begin(), account.groups.end(), status.st_gid) != account.groups.end();
    return (status.st_mode & any & (inGroup ? S_IRWXG : S_IRWXO)) != 0;
}

std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace

bool MayAccess(const Account& account, const std::string& path, Access access) {
    const std::string place = Resolved(path);
    // Every directory on the way must let the account through.
    for (std::string above = place; above.find('/') != std::string::npos && above != "/";) {
        // For /var/log/x this tests /var/log, /var and then /, where the loop ends.
        above = Parent(above);
        if (!ModeAllows(account, above, Access::kExecute)) return false;
    }
    return ModeAllows(account, place, access);
}

std::string WritablePlaceOf(const Account& account, const std::string& path) {
    std::string place = Resolved(path);
    if (MayAccess(account, place, Access::kWrite)) return place;
    // The root directory is still judged before the loop ends, because the step up comes before
    // the test.
    while (place != "/" && place != ".") {
        place = Parent(place);
        struct stat status {};
        // A directory with the sticky bit (/tmp) lets others add files but not replace this one.
        if (stat(place.c_str(), &status) == 0 && (status.st_mode & S_ISVTX) != 0 && account.uid != 0) continue;
        if (MayAccess(account, place, Access::kWrite)) return place;
    }
    return {};
}
