// The reader of the server's replies, the one place that parses what the server sends. It reads
// one byte at a time so nothing beyond the reply's last line end is taken from the connection,
// keeps at most kMaxReplyLine characters of a line and logs every line at the detail level. A
// reply longer than kMaxReplyBytes or kMaxReplyLines is a failure: no server needs that much, and
// a hostile one would otherwise keep the worker reading until the send's time limit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct MailJob;
class SmtpConnection;

inline constexpr std::size_t kMaxReplyLine = 2999;
inline constexpr std::size_t kMaxReplyBytes = 65536;
inline constexpr std::size_t kMaxReplyLines = 512;

// 1 when the reply's last line begins with '2' or '3', else 0. A receive error or a reply beyond
// the limits ends the worker with exit code 3; a stop request ends it with exit code 5.
int ReadReply(const MailJob& job, SmtpConnection& connection);

// The same, keeping each line of the reply as received (for EHLO's list of extensions).
int ReadReply(const MailJob& job, SmtpConnection& connection, std::vector<std::string>& lines);

// The same, keeping the reply's last line (without its line end) in `lastLine`.
int ReadReply(const MailJob& job, SmtpConnection& connection, std::string& lastLine);

// After the failure entry of a refused command: level 1 "Server reply: <last line>", so the log
// says why (a 530 asking for STARTTLS is no fault of the sender). Always 1.
int LogServerReply(const MailJob& job, const std::string& lastLine);
