// The queue service's tests run as an ordinary user: queue serve refuses root, and formgate, the
// service and the servers of the tests must be able to share the files they make. Started as
// root, the test program becomes nobody before any test runs.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/user_switch.h"

namespace {

[[maybe_unused]] const bool kUnprivileged = [] {
    if (geteuid() != 0) return true;
    std::string error = platform::SwitchToUser("nobody");
    if (!error.empty()) {
        std::fprintf(stderr, "the tests cannot give up root: %s\n", error.c_str());
        std::abort();
    }
    return true;
}();

}  // namespace
