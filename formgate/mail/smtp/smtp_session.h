// The SMTP conversation of the worker thread: envelope, connect, greeting, HELO (or EHLO with TLS
// and a login, esmtp_opening.h), MAIL FROM, one RCPT TO per listed recipient, the message data
// and QUIT. Each step logs its progress; the first failure that matters ends the worker with its
// exit code, and no QUIT is sent then.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formgate/mail/smtp/mail_timing.h"

struct AttachmentEntry;
struct MailJob;
class ServerConnection;
class SmtpConnection;
struct WorkerExit;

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

// What a conversation tells about the message, for a caller that keeps it until it is delivered.
struct DeliveryReport {
    bool permanent = false;               // a 5xx reply to MAIL, DATA or the end of data, or to every RCPT
    std::string reply;                    // the last reply line (no line end): the refusal, or the
                                          // end of data's when the server took it; "" when none
    std::string cause;                    // what went wrong where no reply says it, e.g. "connection refused by H:P"
    std::vector<std::string> deferred;    // recipients refused for now (not 5xx), to be tried again
};

// A message ready for the conversation: the envelope sender, the RCPT step (the number of
// recipients accepted; recipients refused for now go to its list) and the content after DATA,
// in wire form.
struct OutgoingMessage {
    std::string_view sender;
    std::function<int(SmtpConnection&, std::vector<std::string>&)> sendRecipients;
    std::function<void(SmtpConnection&)> sendContent;
};

// The conversation from the connect to QUIT; the exit code (1 sent, 2 to 5 failures), and on a
// failure what the report says about it. Once the server has taken the message, a failure of
// QUIT changes nothing.
int Converse(MailJob& job, const OutgoingMessage& message, platform::StopSignal& stop, const MailTiming& timing,
             DeliveryReport& report);

// The message's transaction on an opened connection: MAIL FROM, the RCPT step and DATA with the
// content. kWorkerSent when the server took it; kWorkerFailed when it took no recipient (the
// report says whether that is for good). Any other failure ends the worker.
int SendTransaction(MailJob& job, const OutgoingMessage& message, SmtpConnection& connection,
                    DeliveryReport& report);

// RSET between two messages on one connection: true when the server answered 250. A receive
// error ends the worker.
bool ResetTransaction(const MailJob& job, SmtpConnection& connection);

// QUIT and its reply, whatever they bring, then the connection shut down.
void EndConversation(const MailJob& job, ServerConnection& server);

// After a failure that ended the worker: the last reply, whether it refuses for good (a 5xx reply
// once the opening has passed; before it, the fault is the server's or the settings') and the
// cause where no reply says it.
void NoteFailure(SmtpConnection& connection, const WorkerExit& exit, bool pastOpening, DeliveryReport& report);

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

// RCPT TO for each address; the number accepted. With a list, the addresses refused other than
// with a 5xx reply are added to it.
int SendRecipientList(const MailJob& job, std::span<const std::string> recipients, SmtpConnection& connection,
                      std::vector<std::string>* deferred);

// The addresses of a recipient list file, one per line that names one.
std::vector<std::string> ReadRecipientList(const std::string& path);
