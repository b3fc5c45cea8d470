#include "tests/mail/script_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/file_io.h"

ScriptServer::ScriptServer(const std::string& script, const std::vector<std::string>& options) {
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s: %s\n", script.c_str(), what);
        std::abort();
    };
    int out[2];
    if (pipe(out) != 0) fail("no pipe");
    pid_ = fork();
    if (pid_ < 0) fail("cannot fork");
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that crashes leaves nothing running
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> words = {"python3", std::string(FG_SOURCE_DIR) + "/tests/mail/" + script, dir_.Path()};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv("/usr/bin/python3", argv.data());
        _exit(127);
    }
    close(out[1]);
    std::FILE* reader = fdopen(out[0], "r");
    if (std::fscanf(reader, "%d", &port_) != 1) fail("did not report its port (is python3-aiosmtpd installed?)");
    std::fclose(reader);
}

ScriptServer::~ScriptServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

FaultProxy::FaultProxy(int upstreamPort, const std::string& mode, int faulty)
    : ScriptServer("fault_proxy.py",
                   {"--upstream", std::to_string(upstreamPort), "--mode", mode, "--faulty", std::to_string(faulty)}) {}

std::string FaultProxy::Connections() const { return fgtest::ReadFile(Dir() / "connections.txt"); }
