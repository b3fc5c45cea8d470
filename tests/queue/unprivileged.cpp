// The queue service's tests run as an ordinary user: queue serve refuses root, and formgate, the
// service and the servers of the tests must be able to share the files they make. Started as
// root, the test program becomes nobody before any test runs; when nobody cannot reach the built
// programs or the test scripts (a build tree under a private home, say), every test is skipped
// and says why.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/user_switch.h"
#include "tests/support/run_program.h"

namespace {

std::string Unreachable() {
    for (const std::string& program : {fgtest::BinPath("formgate"), fgtest::BinPath("formgatectl")}) {
        if (access(program.c_str(), X_OK) != 0) return program + " cannot be run by the user nobody";
    }
    const std::string script = std::string(FG_SOURCE_DIR) + "/tests/mail/smtp_capture.py";
    if (access(script.c_str(), R_OK) != 0) return script + " cannot be read by the user nobody";
    return "";
}

std::string& Problem() {
    static std::string problem;
    return problem;
}

class UnprivilegedRun : public testing::Environment {
public:
    void SetUp() override {
        if (!Problem().empty()) GTEST_SKIP() << Problem();
    }
};

[[maybe_unused]] const bool kUnprivileged = [] {
    testing::AddGlobalTestEnvironment(new UnprivilegedRun);
    if (geteuid() != 0) return true;
    std::string error = platform::SwitchToUser("nobody");
    if (!error.empty()) {
        std::fprintf(stderr, "the tests cannot give up root: %s\n", error.c_str());
        std::abort();
    }
    Problem() = Unreachable();
    return true;
}();

}  // namespace
