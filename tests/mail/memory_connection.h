// An SMTP connection held in memory for tests and fuzzing: the server's bytes are given up front,
// what the worker sends is collected, idle waits count instead of sleeping, and a receive error
// can be set at a given byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formgate/mail/smtp/smtp_connection.h"
#include "formgate/mail/message/worker_exit.h"

class MemoryConnection final : public SmtpConnection {
public:
    explicit MemoryConnection(std::string_view serverBytes) : input_(serverBytes) {}

    void Send(std::string_view bytes) override { sent += bytes; }
    int PeekByte(char* byte) override {
        if (position_ >= input_.size()) return 0;
        *byte = input_[position_];
        return 1;
    }
    int ReceiveByte(char* byte) override {
        if (position_ == failReceiveAt) return -1;
        *byte = input_[position_++];
        return 1;
    }
    bool IdleWait() override {
        ++idleWaits;
        return true;
    }

    std::string sent;
    int idleWaits = 0;
    std::size_t failReceiveAt = std::string::npos;

private:
    std::string input_;
    std::size_t position_ = 0;
};

// Runs a worker step; the exit code it ended the worker with, or 0 when it returned.
template <typename Step>
int WorkerExitCodeOf(Step&& step) {
    try {
        step();
    } catch (const WorkerExit& exit) {
        return exit.code;
    }
    return 0;
}
