// What another account may do to a file, judged from owners and mode bits as the kernel would
// (access control lists aside), so that formgatectl can answer for the web server's user
// without becoming it. The owner of a file counts as able to write it: it can chmod it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct Account {
    std::string name;
    uid_t uid = 0;
    std::vector<gid_t> groups;  // the primary group and every supplementary one
};

// The account of that name from the user database, or nothing.
std::optional<Account> LookUpAccount(const std::string& name);

// The account that formgatectl runs as.
Account CurrentAccount();

enum class Access { kRead, kWrite, kExecute };

// Whether the account may read, write or execute (search, for a directory) the path; false when
// the path does not exist.
bool MayAccess(const Account& account, const std::string& path, Access access);

// The first of the path and the directories above it (after links are followed) that the
// account can write, so could change or replace the file through; empty when there is none.
std::string WritablePlaceOf(const Account& account, const std::string& path);
