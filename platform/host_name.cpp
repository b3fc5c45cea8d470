/*
 * Wraps gethostname; the zeroed buffer's spare last byte keeps the name terminated.
 */
#include "platform/host_name.h"

#include <climits>
#include <unistd.h>

namespace platform {

std::string LocalHostName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
}

}  // namespace platform
