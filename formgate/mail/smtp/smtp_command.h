// What the worker sends to the server: one command line, cut to the line limit that the whole
// mail path shares (wire_text.h).
#pragma once

#include <cstddef>

#include "formgate/mail/message/wire_text.h"
#include "formgate/mail/smtp/smtp_connection.h"

// SendCommand's limit: a whole piece of a line fits.
inline constexpr std::size_t kMaxCommand = kMaxLineText;

// Formats like printf, keeps at most kMaxCommand characters and sends them. Always 1.
int SendCommand(SmtpConnection& connection, const char* format, ...) __attribute__((format(printf, 2, 3)));
