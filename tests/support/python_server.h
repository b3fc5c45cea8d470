// Starts a Python script that serves on loopback and prints the port it took as its first output:
// the shared start of the tests' own SMTP servers and HTTPS receivers. The child dies with the
// test process, so a crashed test leaves nothing running; the caller stops it by its pid.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct PythonServer {
    pid_t pid = -1;
    int port = 0;  // 0: the script reported none (it failed to start)
};

// `words` is the whole command line, "python3" first; run as /usr/bin/python3.
PythonServer StartPythonServer(std::vector<std::string> words);
