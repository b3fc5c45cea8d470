// The SMTP conversation of the worker thread: envelope, connect, greeting, HELO (or EHLO with TLS
// and a login, esmtp_opening.h), MAIL FROM, one RCPT TO per listed recipient, the message data
// and QUIT. Each step logs its progress; the first failure that matters ends the worker with its
// exit code, and no QUIT is sent then.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "formgate/mail/mail_timing.h"

struct AttachmentEntry;
struct MailJob;
class ServerConnection;
class SmtpConnection;

namespace platform {
class StopSignal;
}

// The port of SMTP_Security=tls when the SMTP setting names none.
inline constexpr int kImplicitTlsPort = 465;

// Splits an SMTP setting "host[:port]" or "[IPv6 address][:port]"; without a valid port the
// whole text is the host.
void SplitHostPort(std::string_view setting, int defaultPort, std::string& host, int& port);

// The server's host and port as the job names them (465 for SMTP_Security=tls without a port).
void ServerHostPort(const MailJob& job, std::string& host, int& port);

// The worker's body: the exit code of the whole conversation (1 sent, 2 to 5 failures).
int DeliverMessage(MailJob& job, std::span<const AttachmentEntry> attachments, platform::StopSignal& stop,
                   const MailTiming& timing);

// Connects within the job's connect time limit, reads the greeting and says HELO, or for a
// submission to a provider opens it with TLS and the login (esmtp_opening.h). Always 1.
int ConnectToServer(const MailJob& job, ServerConnection& connection, std::chrono::milliseconds pollStep);

// MAIL FROM; a refusal ends the worker with exit code 2. Always 1.
int SendSender(const MailJob& job, std::string_view sender, SmtpConnection& connection);

// RCPT TO for each line of the recipient list file; the number the server accepted.
int SendRecipients(const MailJob& job, SmtpConnection& connection);
