// What the worker sends: every text goes out with each LF as CR LF and every CR left out, so a
// line end on the wire is always CR LF and no text can end a line early with a lone CR.
#pragma once

#include <cstddef>
#include <string_view>

class SmtpConnection;

inline constexpr std::size_t kMaxCommand = 1999;

// Sends text with its line ends made CR LF.
void SendText(SmtpConnection& connection, std::string_view text);

// Formats like printf, keeps at most kMaxCommand characters and sends them. Always 1.
int SendCommand(SmtpConnection& connection, const char* format, ...) __attribute__((format(printf, 2, 3)));
