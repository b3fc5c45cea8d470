// Becoming another user for good, as a root process does before it touches what that user owns:
// the user's group, its supplementary groups and its user id, each checked, and a check that root
// cannot be had back. Done before anything else, while the process has one thread.
#pragma once

#include <string>

namespace platform {

// "" when the process now runs as the user `name` (also when it already did), else why not; a
// process that is not root can only "become" itself. After a failure the process may be half
// switched and must end.
std::string SwitchToUser(const std::string& name);

}  // namespace platform
