// One worker thread that runs a function to its integer exit code. The owner can wait for its end
// with a deadline (it wakes as soon as the worker ends) and read the exit code afterwards.
// The destructor joins, so no worker outlives its owner.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // False when the system cannot start another thread.
    bool Start(std::function<int()> body);
    // True when the worker has ended by the deadline.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    void Join();
    // Valid once the worker has ended.
    int ExitCode() const;

private:
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable ended_signal_;
    bool ended_ = false;
    int exit_code_ = 0;
};

}  // namespace platform
