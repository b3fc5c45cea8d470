// The byte stream of one SMTP conversation as the worker sees it. The socket form lives in
// socket_connection.h; the reply reader and the senders use only this interface, so they can be
// driven from memory.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "formgate/mail/message/wire_output.h"

class SmtpConnection : public WireOutput {
public:
    // Each returns 1 with a byte, 0 when the server has closed the connection, -1 on an error.
    virtual int PeekByte(char* byte) = 0;
    virtual int ReceiveByte(char* byte) = 0;
    // One idle step while waiting for a closed server; false when the worker is being stopped.
    virtual bool IdleWait() = 0;

    // The last line of the latest reply ("" while one is read or when none came), so that after a
    // failed step a caller can tell a refusal (5xx) from a delay (4xx).
    const std::string& LastReply() const { return lastReply_; }
    void NoteReply(std::string line) { lastReply_ = std::move(line); }
    // Whether the reply reader found the connection closed by the server.
    bool Closed() const { return closed_; }
    void NoteClosed() { closed_ = true; }

private:
    std::string lastReply_;
    bool closed_ = false;
};
