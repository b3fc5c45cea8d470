#include "formgate/mail/message/smtp_command.h"

#include <cstdarg>
#include <string>

#include "formgate/mail/message/smtp_connection.h"
#include "platform/text_limit.h"

void SendText(SmtpConnection& connection, std::string_view text) {
    std::string wire;
    wire.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') wire.push_back('\r');
        wire.push_back(c);
    }
    if (!wire.empty()) connection.Send(wire);
}

int SendCommand(SmtpConnection& connection, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = platform::FormatLimited(kMaxCommand, format, args);
    va_end(args);
    SendText(connection, text);
    return 1;
}
