/*
 * Runs a child process to its end with its three standard streams on pipes. RunProgram makes the
 * pipes, forks and execs, then gives its own pipe ends to Exchange, which returns once all of them
 * are closed. Only after that is the child reaped for its exit status and peak memory. Failure to
 * make a pipe, fork, poll or wait aborts the test program through Die.
 */
#include "tests/support/run_program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fgtest {

namespace {

[[noreturn]] void Die(const char* what) {
    std::perror(what);
    std::abort();
}

// The pointers refer into `texts`, which must outlive them unchanged. The closing null marks the
// end of the list for execve.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Feeds standard input and drains both outputs together, so that no pipe fills up and stalls
// the child.
void Exchange(int inFd, int outFd, int errFd, const std::string& input, ProgramResult& result) {
    std::size_t fed = 0;
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
        // poll ignores an entry whose descriptor is negative and sets its revents to 0, so a
        // closed pipe can keep its place in the array.
        pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            Die("poll");
        }
        if (inFd >= 0 && fds[0].revents != 0) {
            ssize_t n = write(inFd, input.data() + fed, input.size() - fed);
            if (n > 0) fed += static_cast<std::size_t>(n);
            // Closing gives the child its end of file. If the child has closed its input, the
            // write fails and the rest of the input is dropped.
            if (n < 0 || fed == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
        int* readers[2] = {&outFd, &errFd};
        std::string* sinks[2] = {&result.output, &result.errors};
        for (int i = 0; i < 2; ++i) {
            if (*readers[i] < 0 || fds[i + 1].revents == 0) continue;
            char buffer[65536];
            ssize_t n = read(*readers[i], buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(*readers[i]);
                *readers[i] = -1;
            }
        }
    }
}

}  // namespace

ProgramResult RunProgram(const ProgramRun& run) {
    std::signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not kill the test
    int in[2], out[2], err[2];
    // Close-on-exec keeps a child started by another thread from holding these ends open and
    // delaying end of file. The copies dup2 makes lack the flag, so they survive execve.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) Die("pipe2");
    std::vector<std::string> argv = {run.program};
    argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> envp = run.environment;
    std::vector<char*> argPointers = CStrings(argv);
    std::vector<char*> envPointers = CStrings(envp);

    pid_t pid = fork();
    if (pid < 0) Die("fork");
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        if (!run.workingDirectory.empty() && chdir(run.workingDirectory.c_str()) != 0) _exit(126);
        execve(run.program.c_str(), argPointers.data(), envPointers.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ProgramResult result;
    Exchange(in[1], out[0], err[0], run.input, result);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) Die("wait4");
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakMemoryKb = usage.ru_maxrss;
    return result;
}

std::string BinPath(const std::string& name) { return std::string(FG_BIN_DIR) + "/" + name; }

}  // namespace fgtest
