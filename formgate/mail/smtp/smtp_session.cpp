#include "formgate/mail/smtp/smtp_session.h"

#include <charconv>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/text.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/smtp/address.h"
#include "formgate/mail/smtp/envelope.h"
#include "formgate/mail/smtp/esmtp_opening.h"
#include "formgate/mail/smtp/greeting_name.h"
#include "formgate/mail/message/header_file.h"
#include "formgate/mail/message/message_data.h"
#include "formgate/mail/smtp/server_connect.h"
#include "formgate/mail/smtp/server_connection.h"
#include "formgate/mail/smtp/smtp_command.h"
#include "formgate/mail/smtp/smtp_data.h"
#include "formgate/mail/smtp/smtp_login.h"
#include "formgate/mail/smtp/smtp_reply.h"
#include "formgate/mail/message/worker_exit.h"
#include "platform/host_name.h"

static_assert(kMaxRecipientLine + sizeof "RCPT TO: <>\r\n" - 1 <= kMaxCommand, "a recipient goes out whole");

void SplitHostPort(std::string_view setting, int defaultPort, std::string& host, int& port) {
    host = setting;
    port = defaultPort;
    std::string_view name = setting;
    std::string_view digits;
    bool hasPort = false;
    if (setting.starts_with('[')) {
        // "[address]" or "[address]:port": the colons inside the brackets belong to the address.
        std::size_t close = setting.find(']');
        if (close == std::string_view::npos) return;
        name = setting.substr(1, close - 1);
        std::string_view rest = setting.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return;
        hasPort = !rest.empty();
        if (hasPort) digits = rest.substr(1);
    } else {
        std::size_t colon = setting.rfind(':');
        // A bare IPv6 address has more than one colon and no port.
        if (colon == std::string_view::npos || setting.find(':') != colon) return;
        name = setting.substr(0, colon);
        digits = setting.substr(colon + 1);
        hasPort = true;
    }
    int parsed = defaultPort;
    if (hasPort) {
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || parsed < 1 ||
            parsed > 65535) {
            return;
        }
    }
    host = name;
    port = parsed;
}

void ServerHostPort(const MailJob& job, std::string& host, int& port) {
    SplitHostPort(job.smtpHost, job.security == SmtpSecurity::kTls ? kImplicitTlsPort : job.smtpPort, host, port);
}

int ConnectToServer(const MailJob& job, ServerConnection& connection, std::chrono::milliseconds pollStep) {
    RefuseUnknownSecurity(job);
    Password password = job.smtpUser.empty() ? Password() : ReadPasswordFile(job);
    std::string host;
    int port = 0;
    ServerHostPort(job, host, port);
    WriteLog(job, kLogProgress, "Connecting to Mail Server (%s)...\n", host.c_str());
    ShowStatus(job, "Connecting to Mail Server");
    std::vector<platform::IpAddress> addresses = ServerAddresses(job, host);
    platform::IpAddress server = ConnectToAddresses(job, connection.Plain(), host, port, addresses, pollStep);
    WriteLog(job, kLogProgress, "Connected!\n");
    ShowStatus(job, "Connected to Server (%s:%d)!", host.c_str(), port);
    if (job.security == SmtpSecurity::kTls) StartTls(job, connection, host);

    std::string reply;
    if (!ReadReply(job, connection.Current(), reply)) {
        WriteLog(job, kLogFailure, "Mail Server Not Accepting Messages.");
        LogServerReply(job, reply);
        EndWorker(kWorkerFailed);
    }
    const std::string greeting = GreetingNameFor(job, platform::FullyQualifiedHostName(), connection.Plain().Socket());
    if (WantsEsmtp(job)) {
        OpenSubmission(job, connection, host, server, password, greeting);
        return 1;
    }
    WriteLog(job, kLogProgress, "Sending: HELO %s\n", greeting.c_str());
    SendCommand(connection.Current(), "HELO %s\r\n", greeting.c_str());
    ReadReply(job, connection.Current());  // a server that dislikes the name may still take the mail
    return 1;
}

int SendSender(const MailJob& job, std::string_view sender, SmtpConnection& connection) {
    std::string text(sender);
    SendCommand(connection, "MAIL FROM: <%s>\r\n", text.c_str());
    WriteLog(job, kLogProgress, "From: <%s>...\n", text.c_str());
    std::string reply;
    if (ReadReply(job, connection, reply)) {
        WriteLog(job, kLogProgress, "Success!\n");
        return 1;
    }
    WriteLog(job, kLogProgress, "Error!\n");
    WriteLog(job, kLogFailure, "Error sending mail from user [%s]\n", text.c_str());
    LogServerReply(job, reply);
    EndWorker(kWorkerSenderRefused);
}

std::vector<std::string> ReadRecipientList(const std::string& path) {
    std::vector<std::string> recipients;
    UniqueFile list = OpenFile(path, "r");
    if (!list) return recipients;
    std::string line;
    std::string recipient;
    while (ReadLinePiece(list.get(), kMaxRecipientLine, line)) {
        if (RecipientOfListLine(line, recipient)) recipients.push_back(recipient);
    }
    return recipients;
}

int SendRecipients(const MailJob& job, SmtpConnection& connection) {
    return SendRecipientList(job, ReadRecipientList(job.recipientListFile), connection, nullptr);
}

int SendRecipientList(const MailJob& job, std::span<const std::string> recipients, SmtpConnection& connection,
                      std::vector<std::string>* deferred) {
    int named = 0;
    int accepted = 0;
    for (const std::string& recipient : recipients) {
        SendCommand(connection, "RCPT TO: <%s>\r\n", recipient.c_str());
        WriteLog(job, kLogProgress, "To: <%s>...\n", recipient.c_str());
        ++named;
        if (job.recipientCounter != nullptr) *job.recipientCounter = std::to_string(named);
        ShowStatus(job, "Sending to: [%s]", recipient.c_str());
        std::string reply;
        if (ReadReply(job, connection, reply)) {
            ++accepted;
            WriteLog(job, kLogProgress, "Success!\n");
        } else {
            WriteLog(job, kLogProgress, "Error!\n");
            WriteLog(job, kLogFailure, "Error sending mail to user [%s]\n", recipient.c_str());
            LogServerReply(job, reply);
            if (deferred != nullptr && !reply.starts_with('5')) deferred->push_back(recipient);
        }
    }
    return accepted;
}

int SendTransaction(MailJob& job, const OutgoingMessage& message, SmtpConnection& connection,
                    DeliveryReport& report) {
    WriteLog(job, kLogDetail, "Now sending message originator.\n");
    SendSender(job, message.sender, connection);
    if (message.sendRecipients(connection, report.deferred) == 0) {
        WriteLog(job, kLogFailure, "No valid recipients.\n");
        report.reply = connection.LastReply();
        report.permanent = report.deferred.empty();
        return kWorkerFailed;
    }
    SendMessageData(job, connection, message.sendContent);
    report.reply = connection.LastReply();
    return kWorkerSent;
}

bool ResetTransaction(const MailJob& job, SmtpConnection& connection) {
    WriteLog(job, kLogDetail, "Sending: RSET\n");
    SendCommand(connection, "RSET\r\n");
    return ReadReply(job, connection) == 1;
}

void EndConversation(const MailJob& job, ServerConnection& server) {
    // The message (if any) is taken already: nothing the server does now can change that.
    try {
        SendCommand(server.Current(), "QUIT\r\n");
        ReadReply(job, server.Current());
    } catch (const WorkerExit&) {
    }
    server.Shutdown();
}

int Converse(MailJob& job, const OutgoingMessage& message, platform::StopSignal& stop, const MailTiming& timing,
             DeliveryReport& report) {
    ServerConnection server(stop, timing.replyIdleStep);
    // Only a refusal after the opening is the message's own fault; before it, the server's.
    bool pastOpening = false;
    try {
        ConnectToServer(job, server, timing.connectPollStep);
        pastOpening = true;
        int code = SendTransaction(job, message, server.Current(), report);
        if (code != kWorkerSent) return code;
    } catch (const WorkerExit& exit) {
        NoteFailure(server.Current(), exit, pastOpening, report);
        return exit.code;
    }
    EndConversation(job, server);
    return kWorkerSent;
}

void NoteFailure(SmtpConnection& connection, const WorkerExit& exit, bool pastOpening, DeliveryReport& report) {
    report.reply = connection.LastReply();
    report.permanent = pastOpening && report.reply.starts_with('5');
    report.cause = exit.cause;
    // A stopped worker's socket reads as closed too: its cause is the time limit, the caller's.
    if (exit.code != kWorkerStopped && report.cause.empty() && report.reply.empty() && connection.Closed()) {
        report.cause = "the mail server closed the connection without a reply";
    }
}

int DeliverMessage(MailJob& job, std::span<const AttachmentEntry> attachments, platform::StopSignal& stop,
                   const MailTiming& timing) {
    std::string sender;
    HeaderFile header;
    try {
        header = ReadHeaderFile(job.headerFile);  // once per send
        PrepareEnvelope(job, header, sender);
    } catch (const WorkerExit& exit) {
        return exit.code;
    }
    OutgoingMessage message{
        sender, [&](SmtpConnection& connection, std::vector<std::string>&) { return SendRecipients(job, connection); },
        [&](SmtpConnection& connection) { SendMessageContent(job, header, connection, attachments); }};
    DeliveryReport report;
    return Converse(job, message, stop, timing, report);
}
