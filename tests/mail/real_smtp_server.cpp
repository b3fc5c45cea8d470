/*
 * Reads back what the Python SMTP server left in its directory, where each message has a numbered
 * .json record and an .eml with its bytes. Record, Content, Logins and ServerNames return files as
 * they stand, while Summary and HeaderOfEach run parse_message.py and split its output into lines.
 * A failure of that script aborts the test program.
 */
#include "tests/mail/real_smtp_server.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

const std::string kScripts = std::string(FG_SOURCE_DIR) + "/tests/mail/";

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "real SMTP server: %s\n", what.c_str());
    std::abort();
}

}  // namespace

RealSmtpServer::RealSmtpServer(const std::vector<std::string>& options)
    : ScriptServer("smtp_capture.py", options) {}

int RealSmtpServer::MessageCount() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Dir().Path())) {
        if (entry.path().extension() == ".json") ++count;
    }
    return count;
}

namespace {

std::vector<std::string> ParseMessage(const std::vector<std::string>& arguments) {
    fgtest::ProgramRun run;
    run.program = "/usr/bin/python3";
    run.arguments = {kScripts + "parse_message.py"};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.environment = {"PATH=/usr/bin:/bin"};
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    // A script that failed would otherwise look like a message without the expected lines, so its
    // error text is printed and the run ends here.
    if (result.exitStatus != 0) Fail("parse_message.py failed: " + result.errors);
    std::vector<std::string> lines;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Message 1 is message1.json. An empty DKIM record is left out rather than passed as an empty
// argument, so the script gets one argument or two.
std::vector<std::string> RealSmtpServer::Summary(int number, const std::string& dkimRecord) const {
    std::vector<std::string> arguments = {Dir() / ("message" + std::to_string(number) + ".json")};
    if (!dkimRecord.empty()) arguments.push_back(dkimRecord);
    return ParseMessage(arguments);
}

std::vector<std::string> RealSmtpServer::HeaderOfEach(const std::string& name) const {
    return ParseMessage({"--header", name, Dir().Path()});
}

std::string RealSmtpServer::Record(int number) const {
    return fgtest::ReadFile(Dir() / ("message" + std::to_string(number) + ".json"));
}

std::string RealSmtpServer::Logins() const { return fgtest::ReadFile(Dir() / "logins.jsonl"); }

std::string RealSmtpServer::ServerNames() const { return fgtest::ReadFile(Dir() / "server-names.txt"); }
std::string RealSmtpServer::Content(int number) const {
    return fgtest::ReadFile(Dir() / ("message" + std::to_string(number) + ".eml"));
}
