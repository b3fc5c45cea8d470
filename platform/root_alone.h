// Whether a path is root's alone, as sshd and cron judge their files before they trust them: the
// file and every directory above it belong to root and no one else may write them, both along the
// path as given and along the path its links lead to. A directory with the sticky bit (such as
// /tmp) may be writable by all, since then nobody else can rename or remove root's entries in it,
// but a link in it must be root's too, and nothing missing may be made there by others first.
// Group and other write bits count whatever the group; access control lists are not looked at.
#pragma once

#include <string>

namespace platform {

// "" when only root can change what the path names (a missing file only root can make counts as
// root's), else the reason, e.g. "/etc/formgate is writable by its group www-data (mode 2770)".
std::string WhyNotRootsAlone(const std::string& path);

}  // namespace platform
