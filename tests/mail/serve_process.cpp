/*
 * Runs formgatectl as a child process and follows it by its process id. A pid_ of -1 means there
 * is no child left to signal or wait for; WaitForExit sets it once the child has been reaped, and
 * the other methods check it first. WaitFor is the general polling loop under that wait.
 */
#include "tests/mail/serve_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/run_program.h"

ServeProcess::ServeProcess(const std::string& ini, const std::string& errorsFile,
                           const std::vector<std::string>& arguments, const std::vector<std::string>& before) {
    std::vector<std::string> words = {fgtest::BinPath("formgatectl")};
    words.insert(words.end(), before.begin(), before.end());
    // With `before` as --user NAME the command reads: formgatectl --user NAME queue --ini FILE
    // serve --foreground, then `arguments`.
    words.insert(words.end(), {"queue", "--ini", ini, "serve", "--foreground"});
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid_ = fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that crashes leaves nothing running
        int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        dup2(errors, 2);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        char path[] = "PATH=/usr/bin:/bin";
        char* environment[] = {path, nullptr};
        execve(argv[0], argv.data(), environment);
        // Reached only when execve fails. _exit leaves out the exit handlers and buffered output
        // copied from the test program.
        _exit(127);
    }
}

ServeProcess::~ServeProcess() {
    if (pid_ < 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

void ServeProcess::Signal(int number) const {
    // The check matters: kill with -1 would signal every process the user may signal.
    if (pid_ > 0) kill(pid_, number);
}

bool ServeProcess::WaitForExit(std::chrono::milliseconds limit) {
    if (pid_ < 0) return true;
    int status = 0;
    rusage usage{};
    // With WNOHANG wait4 returns 0 while the child runs, and its process id once it has ended and
    // been reaped.
    bool ended = WaitFor([&] { return wait4(pid_, &status, WNOHANG, &usage) == pid_; }, limit);
    if (!ended) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    cpuSeconds_ = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // The system may now give this process id to another process, so the destructor and Signal
    // must not use it.
    pid_ = -1;
    return true;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is looked at before the clock, so it is tried at least once even with a
        // limit of zero, and again after the last sleep.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
