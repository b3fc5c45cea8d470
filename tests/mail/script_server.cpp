/*
 * Starts a Python script as a child process, keeps its process id and port, and ends it in the
 * destructor. FaultProxy only turns its settings into script options and reads back the connection
 * list.
 */
#include "tests/mail/script_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/file_io.h"
#include "tests/support/python_server.h"

ScriptServer::ScriptServer(const std::string& script, const std::vector<std::string>& options) {
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s: %s\n", script.c_str(), what);
        std::abort();
    };
    // The script gets its directory as first argument, before the options.
    std::vector<std::string> words = {"python3", std::string(FG_SOURCE_DIR) + "/tests/mail/" + script, dir_.Path()};
    words.insert(words.end(), options.begin(), options.end());
    const PythonServer server = StartPythonServer(std::move(words));
    pid_ = server.pid;
    port_ = server.port;
    if (pid_ < 0) fail("cannot start");
    if (port_ == 0) fail("did not report its port (is python3-aiosmtpd installed?)");
}

ScriptServer::~ScriptServer() {
    kill(pid_, SIGTERM);
    // Waiting reaps the child, and it has ended before dir_, a member, is destroyed.
    waitpid(pid_, nullptr, 0);
}

FaultProxy::FaultProxy(int upstreamPort, const std::string& mode, int faulty)
    : ScriptServer("fault_proxy.py",
                   {"--upstream", std::to_string(upstreamPort), "--mode", mode, "--faulty", std::to_string(faulty)}) {}

std::string FaultProxy::Connections() const { return fgtest::ReadFile(Dir() / "connections.txt"); }
