/*
 * Holds one child at a time: Start builds the vectors, spawns the program and opens a pidfd on it,
 * WaitUntil polls that descriptor against the deadline, and both WaitUntil and Stop finish in
 * Reap, which collects the status and clears the object. A pid_ of -1 means that no child is held
 * and makes WaitUntil and Stop return at once.
 */
#include "platform/child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/child_environment.h"

namespace platform {

ChildProcess::~ChildProcess() { Stop(); }

int ChildProcess::Start(const ChildSpec& launch) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(launch.program.c_str()));
    for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> envp;
    // These pointers lead into the strings of environment, which must stay unchanged until
    // posix_spawn has returned.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, launch.stdin_fd, 0);
    posix_spawn_file_actions_adddup2(&actions, launch.stdout_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, launch.stderr_fd, 2);
    posix_spawn_file_actions_addchdir_np(&actions, launch.directory.c_str());
    // The program starts clean: a service takes its signals from a descriptor with them blocked,
    // and an ignored SIGPIPE would be inherited; it gets no signal blocked and the default action
    // of these, as from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&defaults, number);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    int error = posix_spawn(&pid_, launch.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        // A failed spawn leaves pid_ unspecified; -1 keeps Stop from killing an unrelated process.
        pid_ = -1;
        return error;
    }
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) {
        // Without a pidfd no deadline could be kept, so the running child is ended as well; errno
        // is saved before Stop can change it.
        error = errno;
        Stop();
        return error;
    }
    return 0;
}

bool ChildProcess::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    if (pid_ < 0) return true;
    for (;;) {
        // Rounded up: 0.4 ms left polls for 1 ms, where 0 would report a timeout too early. A
        // deadline already past polls with 0, which still notices a child that has ended.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{pidfd_, POLLIN, 0};
        int ready = poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return false;
        Reap();
        return true;
    }
}

void ChildProcess::Stop() {
    if (pid_ < 0) return;
    // Until it is reaped the child keeps its pid, even as a zombie, so the signal cannot hit
    // another process.
    kill(pid_, SIGKILL);
    Reap();
}

void ChildProcess::Reap() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (pidfd_ >= 0) close(pidfd_);
    pid_ = -1;
    pidfd_ = -1;
}

}  // namespace platform
