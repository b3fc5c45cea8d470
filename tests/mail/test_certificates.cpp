/*
 * Runs a shell script on the first request to make the certificates, then answers every call with
 * a path into their directory.
 */
#include "tests/mail/test_certificates.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

std::string TestCertificate(const std::string& name) {
    static fgtest::TempDir dir;
    // Comes after `dir`, which the script fills; a static initialiser runs once, even when threads
    // call together.
    static bool made = [] {
        fgtest::ProgramRun run;
        run.program = "/bin/sh";
        run.arguments = {std::string(FG_SOURCE_DIR) + "/tests/mail/make_test_certificates.sh", dir.Path()};
        run.environment = {"PATH=/usr/bin:/bin"};
        fgtest::ProgramResult result = fgtest::RunProgram(run);
        if (result.exitStatus != 0) {
            std::fprintf(stderr, "cannot make the test certificates: %s\n", result.errors.c_str());
            std::abort();
        }
        return true;
    }();
    (void)made;
    return dir / name;
}
