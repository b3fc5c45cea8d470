/*
 * Runs a script under the system's python3 and returns its standard output; a non-zero exit fails
 * the calling test but still returns what was printed.
 */
#include "tests/mail/python_oracle.h"

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

std::string RunPython(const std::string& script, const std::string& input) {
    fgtest::ProgramRun run;
    run.program = "/usr/bin/python3";
    run.arguments = {"-c", script};
    // With surrogateescape, bytes that are not valid UTF-8 pass through Python's text streams
    // unchanged.
    run.environment = {"PATH=/usr/bin:/bin", "PYTHONIOENCODING=utf-8:surrogateescape"};
    run.input = input;
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    return result.output;
}
