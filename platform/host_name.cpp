/*
 * Turns each failure of the system or the resolver into the empty text, and builds the qualified
 * name from the plain one.
 */
#include "platform/host_name.h"

#include <climits>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

std::string LocalHostName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    // The last byte is kept back and stays zero, so the text always ends.
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
}

std::string FullyQualifiedHostName() {
    // A failed lookup is kept too: the empty text then stays the answer until the process ends.
    static const std::string name = [] {
        const std::string host = LocalHostName();
        if (host.empty()) return std::string();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_flags = AI_CANONNAME;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::string();
        std::string canonical = found->ai_canonname != nullptr ? found->ai_canonname : "";
        freeaddrinfo(found);
        return canonical.find('.') != std::string::npos ? canonical : std::string();
    }();
    return name;
}

}  // namespace platform
