/*
 * Tries the text as IPv4, then as IPv6; if neither fits, the group stays all zeros.
 */
#include "formgate/flow/client_group.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <string>

ClientGroup ClientGroupOf(std::string_view remoteAddress) {
    ClientGroup group{};
    // A zone ("fe80::1%eth0") does not change the subscriber.
    const std::string text(remoteAddress.substr(0, remoteAddress.find('%')));
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        group[10] = group[11] = 0xFF;
        std::memcpy(group.data() + 12, &v4, 4);
    } else if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        std::memcpy(group.data(), &v6, 16);
        if (!IN6_IS_ADDR_V4MAPPED(&v6)) std::memset(group.data() + 8, 0, 8);
    }
    return group;
}
