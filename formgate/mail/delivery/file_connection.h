// A connection that only keeps what is sent, in a file: the message content is rendered through
// it once, in the wire form the server would get, for the spool or the Sendmail hand-off. It
// never has a reply to read.
#pragma once

#include <cstdio>

#include "formgate/mail/message/wire_output.h"

class FileConnection final : public WireOutput {
public:
    explicit FileConnection(std::FILE* file) : file_(file) {}

    void Send(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    }

    // Whether every byte was written.
    bool Written() const { return !failed_ && !std::ferror(file_); }

private:
    std::FILE* file_;
    bool failed_ = false;
};
