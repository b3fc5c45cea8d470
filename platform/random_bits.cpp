/*
 * Fills a 64-bit integer byte by byte from getrandom, looping until all eight bytes have arrived
 * or the call fails for a reason other than an interruption.
 */
#include "platform/random_bits.h"

#include <cerrno>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

namespace platform {

std::uint64_t RandomBits64() {
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        // A short read keeps its bytes: after 5 of 8, the next call asks for 3 more at offset 5.
        ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (errno != EINTR) break;
    }
    if (got < sizeof value) {  // no kernel source: the clock and the process, better than nothing
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        value ^= static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                 static_cast<std::uint64_t>(now.tv_sec) << 20 ^ static_cast<std::uint64_t>(getpid());
    }
    return value;
}

}  // namespace platform
