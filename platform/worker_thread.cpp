/*
 * Runs the body on a std::thread and publishes its exit code and end flag under one mutex, so an
 * owner whose WaitUntil returned true reads the final code. Start needs an object without an
 * unjoined thread, because assigning over a joinable std::thread terminates the program.
 */
#include "platform/worker_thread.h"

#include <system_error>

namespace platform {

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(std::function<int()> body) {
    try {
        thread_ = std::thread([this, body = std::move(body)] {
            int code = body();
            std::lock_guard lock(mutex_);
            exit_code_ = code;
            ended_ = true;
            ended_signal_.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool WorkerThread::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return ended_signal_.wait_until(lock, deadline, [this] { return ended_; });
}

void WorkerThread::Join() {
    // The test makes Join harmless before Start and when repeated, as in the destructor after an
    // explicit Join.
    if (thread_.joinable()) thread_.join();
}

int WorkerThread::ExitCode() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
}

}  // namespace platform
