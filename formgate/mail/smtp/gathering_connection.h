// What the socket and the TLS connection share: what is sent is gathered (at most kSendBuffer
// bytes) and goes out before the next byte is read, so a command or message leaves in few
// segments or records. A subclass says only how bytes are written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formgate/mail/smtp/smtp_connection.h"

class GatheringConnection : public SmtpConnection {
public:
    static constexpr std::size_t kSendBuffer = 8192;

    void Send(std::string_view bytes) final {
        pending_ += bytes;
        if (pending_.size() >= kSendBuffer) Flush();
    }

protected:
    // Sends what is gathered; called before every read.
    void Flush() {
        if (!pending_.empty()) Write(pending_.data(), pending_.size());
        pending_.clear();
    }
    virtual void Write(const char* bytes, std::size_t count) = 0;

private:
    std::string pending_;
};
