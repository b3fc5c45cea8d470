// formgatectl queue serve as the tests run it: a child process with the given INI and
// --foreground, its standard error kept in a file, signalled and stopped by its process id (killed
// when the object goes while it still runs); and the wait for a condition with a time limit.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class ServeProcess {
public:
    // `arguments` follow "serve", `before` come before "queue" (--user NAME); `errorsFile` gets its
    // standard error.
    ServeProcess(const std::string& ini, const std::string& errorsFile, const std::vector<std::string>& arguments = {},
                 const std::vector<std::string>& before = {});
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int number) const;
    // True when it ended within `limit`; then ExitStatus holds how (-1: by a signal) and
    // CpuSeconds the processor time it used, user and system.
    bool WaitForExit(std::chrono::milliseconds limit);
    int ExitStatus() const { return status_; }
    double CpuSeconds() const { return cpuSeconds_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
    double cpuSeconds_ = 0;
};

// Looks at `done` every 20 ms until it is true (true) or `limit` has passed (false).
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);
