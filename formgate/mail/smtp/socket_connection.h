// The SMTP connection over a TCP socket, sending through GatheringConnection. Its idle waits end
// early when the worker is being stopped, and the stop signal shuts the socket down, so a stopped
// worker never stays blocked.
#pragma once

#include <chrono>

#include "formgate/mail/smtp/gathering_connection.h"
#include "platform/stop_signal.h"
#include "platform/tcp_socket.h"

class SocketConnection final : public GatheringConnection {
public:
    SocketConnection(platform::StopSignal& stop, std::chrono::milliseconds idleStep)
        : stop_(stop), idleStep_(idleStep) {}

    platform::TcpSocket& Socket() { return socket_; }
    platform::StopSignal& Stop() { return stop_; }

    int PeekByte(char* byte) override {
        Flush();
        return socket_.PeekByte(byte);
    }
    int ReceiveByte(char* byte) override { return socket_.ReceiveByte(byte); }
    bool IdleWait() override { return stop_.SleepFor(idleStep_); }

private:
    void Write(const char* bytes, std::size_t count) override { socket_.Send(bytes, count); }

    platform::StopSignal& stop_;
    std::chrono::milliseconds idleStep_;
    platform::TcpSocket socket_;
    // Declared last so the socket is detached before it is closed.
    platform::AttachedSocket attached_{stop_, socket_};
};
