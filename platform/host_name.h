// The local host name, as the system reports it; the empty text when it cannot be had.
#pragma once

#include <string>

namespace platform {

std::string LocalHostName();

}  // namespace platform
