/*
 * One mutex guards both the flag and the socket pointer, so a request either finds the socket
 * attached or is noticed by the attach that follows it.
 */
#include "platform/stop_signal.h"

namespace platform {

void StopSignal::Request() {
    std::lock_guard lock(mutex_);
    requested_ = true;
    if (socket_ != nullptr) socket_->Shutdown();
    wake_.notify_all();
}

bool StopSignal::SleepFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before waiting and after each wake-up, so an earlier request returns
    // at once and a spurious wake-up does not cut the sleep short.
    return !wake_.wait_for(lock, duration, [this] { return requested_; });
}

void StopSignal::AttachSocket(TcpSocket* socket) {
    std::lock_guard lock(mutex_);
    socket_ = socket;
    if (requested_) socket_->Shutdown();
}

void StopSignal::DetachSocket() {
    std::lock_guard lock(mutex_);
    socket_ = nullptr;
}

}  // namespace platform
