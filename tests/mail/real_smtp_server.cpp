/*
 * Starts a Python SMTP server as a child process and reads its results back from files in a
 * temporary directory. The constructor returns only once the child has printed its port, so a
 * caller can connect at once. The accessors read the files afresh on each call, so they show what
 * the server has written up to then. Set-up failures abort the test program, as no test could go
 * on without the server.
 */
#include "tests/mail/real_smtp_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

const std::string kScripts = std::string(FG_SOURCE_DIR) + "/tests/mail/";

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "real SMTP server: %s\n", what.c_str());
    std::abort();
}

}  // namespace

RealSmtpServer::RealSmtpServer(const std::vector<std::string>& options) {
    int out[2];
    if (pipe(out) != 0) Fail("no pipe");
    pid_ = fork();
    if (pid_ < 0) Fail("cannot fork");
    if (pid_ == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> words = {"python3", kScripts + "smtp_capture.py", dir_.Path()};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of words, so words must not change between here and
        // execv.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv("/usr/bin/python3", argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent by fork.
        _exit(127);
    }
    // The parent gives up its copy of the write end. Otherwise a child that dies without printing
    // a port would leave fscanf waiting forever instead of meeting the end of the file.
    close(out[1]);
    std::FILE* reader = fdopen(out[0], "r");
    if (std::fscanf(reader, "%d", &port_) != 1) Fail("did not report its port (is python3-aiosmtpd installed?)");
    std::fclose(reader);
}

RealSmtpServer::~RealSmtpServer() {
    kill(pid_, SIGTERM);
    // Waiting reaps the child and makes sure it has ended before the member dir_ is destroyed,
    // which happens after this body.
    waitpid(pid_, nullptr, 0);
}

int RealSmtpServer::MessageCount() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        // The extension has to match exactly, so the .eml files and logins.jsonl do not count as
        // messages.
        if (entry.path().extension() == ".json") ++count;
    }
    return count;
}

std::vector<std::string> RealSmtpServer::Summary(int number) const {
    fgtest::ProgramRun run;
    run.program = "/usr/bin/python3";
    run.arguments = {kScripts + "parse_message.py", dir_ / ("message" + std::to_string(number) + ".json")};
    run.environment = {"PATH=/usr/bin:/bin"};
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    if (result.exitStatus != 0) Fail("parse_message.py failed: " + result.errors);
    std::vector<std::string> lines;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string RealSmtpServer::Content(int number) const {
    return fgtest::ReadFile(dir_ / ("message" + std::to_string(number) + ".eml"));
}

std::string RealSmtpServer::Record(int number) const {
    return fgtest::ReadFile(dir_ / ("message" + std::to_string(number) + ".json"));
}

std::string RealSmtpServer::Logins() const { return fgtest::ReadFile(dir_ / "logins.jsonl"); }

std::string RealSmtpServer::ServerNames() const { return fgtest::ReadFile(dir_ / "server-names.txt"); }
