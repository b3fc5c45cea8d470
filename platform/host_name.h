// The local host name, as the system reports it, and its fully qualified form as the resolver
// gives it; the empty text when it cannot be had.
#pragma once

#include <string>

namespace platform {

std::string LocalHostName();

// The resolver's canonical name of LocalHostName() (/etc/hosts, then DNS) when it holds a dot,
// else empty. Asked once per process.
std::string FullyQualifiedHostName();

}  // namespace platform
