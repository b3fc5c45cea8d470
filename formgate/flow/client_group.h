// The client of a request as the rate limit counts it: REMOTE_ADDR as 16 bytes, an IPv4 address
// whole (in its IPv6-mapped form), an IPv6 address by its /64 prefix, since one subscriber is
// usually given a whole /64. Text that is no address (none should reach a CGI program) forms one
// group of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

using ClientGroup = std::array<std::uint8_t, 16>;

ClientGroup ClientGroupOf(std::string_view remoteAddress);
