// Where the message's wire form goes: the SMTP connection, the DKIM body pass or a file. The
// message room writes only through this, so it never depends on the conversation.
#pragma once

#include <string_view>

class WireOutput {
public:
    virtual ~WireOutput() = default;
    // Write failures are not reported here: the connection's next reply or the file's state shows them.
    virtual void Send(std::string_view bytes) = 0;
};
