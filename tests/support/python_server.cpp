/*
 * Forks a child whose standard output is a pipe, execs the Python interpreter in it, and blocks
 * until a port number arrives on that pipe.
 */
#include "tests/support/python_server.h"

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

PythonServer StartPythonServer(std::vector<std::string> words) {
    PythonServer server;
    int out[2];
    if (pipe(out) != 0) return server;
    server.pid = fork();
    if (server.pid < 0) {
        close(out[0]);
        close(out[1]);
        return server;
    }
    if (server.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv("/usr/bin/python3", argv.data());
        _exit(127);
    }
    // While the parent held a write end, a child that died without printing would give no end of
    // file, and the read below would wait forever.
    close(out[1]);
    std::FILE* reader = fdopen(out[0], "r");
    if (std::fscanf(reader, "%d", &server.port) != 1) server.port = 0;
    std::fclose(reader);
    return server;
}
