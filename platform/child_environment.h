// The environment every child program gets: fixed, never formgate's own, which under a web server
// holds what the request sent (HTTP_* headers, QUERY_STRING, ...) and could steer the program
// (a PATH, a loader variable, a locale path). Only what a mail program needs passes: the standard
// PATH, the locale formgate runs in, the user's home directory and PGPPATH when set.
#pragma once

#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kChildPath = "/usr/sbin:/usr/bin:/sbin:/bin";

// "NAME=value" entries: PATH=kChildPath; LANG and LC_ALL as formgate has them (when set); HOME
// of the user formgate runs as, from the user database; PGPPATH as formgate has it (when set).
std::vector<std::string> ChildEnvironment();

}  // namespace platform
