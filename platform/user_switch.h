// Giving up root for another user, for a program of the administration started by root that must
// not act as root on what that user may write: the user's group, its supplementary groups and
// its user id, in that order, for good (checked: root cannot be taken back).
#pragma once

#include <string>

namespace platform {

bool RunningAsRoot();

// Becomes the user named; "" or what failed (an unknown name included).
std::string BecomeUser(const std::string& name);

}  // namespace platform
