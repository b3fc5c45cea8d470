#include "tests/mail/dkim_keys.h"

#include <gtest/gtest.h>

#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

std::string RunTool(const std::vector<std::string>& arguments) {
    fgtest::ProgramRun run;
    run.program = "/usr/bin/python3";
    run.arguments = {FG_SOURCE_DIR "/tests/mail/dkim_tool.py"};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.environment = {"PATH=/usr/bin:/bin"};
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    return result.output;
}

}  // namespace

DkimTestKey MakeDkimKey(const std::string& directory, const std::string& type, int rsaBits) {
    std::string made = RunTool({"make", directory, type, std::to_string(rsaBits)});
    std::size_t newline = made.find('\n');
    return {made.substr(0, newline), made.substr(newline + 1, made.find('\n', newline + 1) - newline - 1)};
}

std::string VerifyDkim(const std::string& directory, const std::string& message, const DkimTestKey& key) {
    std::string path = directory + "/signed.eml";
    fgtest::WriteFile(path, message);
    std::string verdict = RunTool({"verify", path, key.recordFile});
    while (!verdict.empty() && verdict.back() == '\n') verdict.pop_back();
    return verdict;
}
