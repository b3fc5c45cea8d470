// The SMTP connection over a TCP socket. What is sent is gathered (at most kSendBuffer bytes) and
// goes out before the next byte is read, so a command or message leaves in few segments. Its idle
// waits end early when the worker is being stopped, and the stop signal shuts the socket down,
// so a stopped worker never stays blocked.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "formgate/mail/smtp_connection.h"
#include "platform/stop_signal.h"
#include "platform/tcp_socket.h"

class SocketConnection final : public SmtpConnection {
public:
    SocketConnection(platform::StopSignal& stop, std::chrono::milliseconds idleStep)
        : stop_(stop), idleStep_(idleStep) {}

    platform::TcpSocket& Socket() { return socket_; }
    platform::StopSignal& Stop() { return stop_; }

    static constexpr std::size_t kSendBuffer = 8192;

    void Send(std::string_view bytes) override {
        pending_ += bytes;
        if (pending_.size() >= kSendBuffer) Flush();
    }
    int PeekByte(char* byte) override {
        Flush();
        return socket_.PeekByte(byte);
    }
    int ReceiveByte(char* byte) override { return socket_.ReceiveByte(byte); }
    bool IdleWait() override { return stop_.SleepFor(idleStep_); }

private:
    void Flush() {
        if (!pending_.empty()) socket_.Send(pending_.data(), pending_.size());
        pending_.clear();
    }

    platform::StopSignal& stop_;
    std::chrono::milliseconds idleStep_;
    std::string pending_;
    platform::TcpSocket socket_;
    // Declared last so the socket is detached before it is closed.
    platform::AttachedSocket attached_{stop_, socket_};
};
