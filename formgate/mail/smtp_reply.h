// The reader of the server's replies, the one place that parses what the server sends. It reads
// one byte at a time so nothing beyond the reply's last line end is taken from the connection,
// keeps at most kMaxReplyLine characters of a line and logs every line at the detail level.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct MailJob;
class SmtpConnection;

inline constexpr std::size_t kMaxReplyLine = 2999;

// 1 when the reply's last line begins with '2' or '3', else 0. A receive error ends the worker
// with exit code 3; a stop request ends it with exit code 5.
int ReadReply(const MailJob& job, SmtpConnection& connection);

// The same, keeping each line of the reply as received (for EHLO's list of extensions).
int ReadReply(const MailJob& job, SmtpConnection& connection, std::vector<std::string>& lines);
