// The first pass over a message body for its DKIM body hash: the body is written to this
// connection exactly as it would go to the server, and the hash takes what the server keeps of it
// (the extra dot of a stuffed line removed, RFC 5321 4.5.2), which is what a verifier reads.
#pragma once

#include <string>
#include <string_view>

#include "formgate/mail/dkim/dkim_signer.h"
#include "formgate/mail/message/smtp_connection.h"

class DkimBodyPass final : public SmtpConnection {
public:
    void Send(std::string_view bytes) override;
    // Nothing is ever read from the first pass.
    int PeekByte(char*) override { return 0; }
    int ReceiveByte(char*) override { return -1; }
    bool IdleWait() override { return false; }

    // The Base64 body hash of everything sent.
    std::string Finish() { return hash_.Finish(); }

private:
    DkimBodyHash hash_;
    bool atLineStart_ = true;
};
