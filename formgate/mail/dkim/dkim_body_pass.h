// The first pass over a message body for its DKIM body hash: the body is written to this
// output exactly as it would go to the server, and the hash takes what the server keeps of it
// (the extra dot of a stuffed line removed, RFC 5321 4.5.2), which is what a verifier reads.
#pragma once

#include <string>
#include <string_view>

#include "formgate/mail/dkim/dkim_signer.h"
#include "formgate/mail/message/wire_output.h"

class DkimBodyPass final : public WireOutput {
public:
    void Send(std::string_view bytes) override;

    // The Base64 body hash of everything sent.
    std::string Finish() { return hash_.Finish(); }

private:
    DkimBodyHash hash_;
    bool atLineStart_ = true;
};
