#include "formgate/mail/smtp/smtp_command.h"

#include <cstdarg>

#include "formgate/mail/smtp/smtp_connection.h"

int SendCommand(SmtpConnection& connection, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    SendFormattedList(connection, format, args);
    va_end(args);
    return 1;
}
