// A stop request from one thread to another. The stopped thread's sleeps end at once and the
// socket it has attached is shut down, so its blocking receives return; nothing is killed.
// Attach and detach happen on the stopped thread; Request may come from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/tcp_socket.h"

namespace platform {

class StopSignal {
public:
    void Request();
    // Sleeps for the given time; false when a stop was requested before or during the sleep.
    bool SleepFor(std::chrono::milliseconds duration);

    // A socket attached after the request is shut down at once.
    void AttachSocket(TcpSocket* socket);
    // Must come before the socket is closed, so a late request cannot touch a reused descriptor.
    void DetachSocket();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    TcpSocket* socket_ = nullptr;
};

// Keeps a socket attached for one scope.
class AttachedSocket {
public:
    AttachedSocket(StopSignal& stop, TcpSocket& socket) : stop_(stop) { stop_.AttachSocket(&socket); }
    ~AttachedSocket() { stop_.DetachSocket(); }
    AttachedSocket(const AttachedSocket&) = delete;
    AttachedSocket& operator=(const AttachedSocket&) = delete;

private:
    StopSignal& stop_;
};

}  // namespace platform
