#include "formgate/mail/message/wire_text.h"

#include <string>

#include "formgate/mail/message/wire_output.h"
#include "platform/text_limit.h"

void SendText(WireOutput& output, std::string_view text) {
    std::string wire;
    wire.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') wire.push_back('\r');
        wire.push_back(c);
    }
    if (!wire.empty()) output.Send(wire);
}

void SendFormattedList(WireOutput& output, const char* format, std::va_list args) {
    SendText(output, platform::FormatLimited(kMaxLineText, format, args));
}

void SendFormatted(WireOutput& output, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    SendFormattedList(output, format, args);
    va_end(args);
}
