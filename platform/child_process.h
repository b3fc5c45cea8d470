// Starts a program directly, never through a shell: an argument vector, three standard handles,
// a current directory and the fixed environment of child_environment.h. The owner waits for its
// end with a deadline (woken as soon as it ends) and stops it when it runs too long; the
// destructor stops and reaps a child still running. The program starts with no signal blocked and
// the stopping signals at their defaults, whatever the caller has blocked or ignored.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct ChildSpec {
    std::string program;             // path of the program file, run as it stands
    std::vector<std::string> args;   // arguments after the program name, each passed unchanged
    int stdin_fd = 0;
    int stdout_fd = 1;
    int stderr_fd = 2;
    std::string directory;           // the child's current directory
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // 0 when the program runs, else the error number (a missing program or directory included).
    int Start(const ChildSpec& launch);
    // True when the child has ended by the deadline; it is reaped then.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    // Kills a child that is still running and reaps it.
    void Stop();
    // The exit status of a child that has ended and been reaped; -1 when a signal ended it.
    int ExitStatus() const { return exitStatus_; }

private:
    void Reap();

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int exitStatus_ = -1;
};

}  // namespace platform
