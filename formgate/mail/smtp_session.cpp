#include "formgate/mail/smtp_session.h"

#include <cerrno>
#include <charconv>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/text.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/address.h"
#include "formgate/mail/envelope.h"
#include "formgate/mail/header_file.h"
#include "formgate/mail/message_data.h"
#include "formgate/mail/smtp_command.h"
#include "formgate/mail/smtp_reply.h"
#include "formgate/mail/socket_connection.h"
#include "formgate/mail/worker_exit.h"

// sizeof counts the closing NUL, hence the - 1. A command cut at the limit would lose its ">" and
// line end, and the server would go on waiting for the rest of the line.
static_assert(kMaxRecipientLine + sizeof "RCPT TO: <>\r\n" - 1 <= kMaxCommand, "a recipient goes out whole");

namespace {

platform::Ipv4Address ServerAddress(const MailJob& job, const std::string& host) {
    platform::Ipv4Address address;
    if (!platform::ParseDottedAddress(host, &address) && !platform::ResolveHostAddress(host, &address)) {
        WriteLog(job, kLogFailure, "Server name (%s) could not be resolved.\n", host.c_str());
        EndWorker(kWorkerFailed);
    }
    return address;
}

// Polls a started connect without waiting, between short sleeps, for at most the time limit.
platform::ConnectState AwaitConnect(const MailJob& job, SocketConnection& connection,
                                    std::chrono::milliseconds pollStep) {
    platform::TcpSocket& socket = connection.Socket();
    int polls = job.connectTimeLimit * kConnectPollsPerSecond;
    for (int i = 0; i <= polls; ++i) {
        platform::ConnectState state = socket.PollConnect();
        if (state != platform::ConnectState::kPending) return state;
        if (!connection.Stop().SleepFor(pollStep)) EndWorker(kWorkerStopped);
    }
    socket.SetLastError(ETIMEDOUT);
    return platform::ConnectState::kFailed;
}

}  // namespace

void SplitHostPort(std::string_view setting, int defaultPort, std::string& host, int& port) {
    host = setting;
    port = defaultPort;
    std::size_t colon = setting.rfind(':');
    if (colon == std::string_view::npos) return;
    std::string_view digits = setting.substr(colon + 1);
    int parsed = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || parsed < 1 ||
        parsed > 65535) {
        return;
    }
    host = setting.substr(0, colon);
    port = parsed;
}

int ConnectToServer(const MailJob& job, SocketConnection& connection, std::chrono::milliseconds pollStep) {
    std::string host;
    int port = 0;
    SplitHostPort(job.smtpHost, job.smtpPort, host, port);
    WriteLog(job, kLogProgress, "Connecting to Mail Server (%s)...\n", host.c_str());
    ShowStatus(job, "Connecting to Mail Server");
    platform::Ipv4Address address = ServerAddress(job, host);

    platform::TcpSocket& socket = connection.Socket();
    platform::ConnectState state = socket.StartConnect(address, port);
    if (state == platform::ConnectState::kPending) state = AwaitConnect(job, connection, pollStep);
    if (state != platform::ConnectState::kConnected || !socket.SetBlocking()) {
        WriteLog(job, kLogFailure, "Could not connect to server (%s), port (%d) -- ERROR %d\n", host.c_str(), port,
                 socket.LastError());
        ShowStatus(job, "Error Connecting to Server (%s:%d)!", host.c_str(), port);
        EndWorker(kWorkerFailed);
    }
    WriteLog(job, kLogProgress, "Connected!\n");
    ShowStatus(job, "Connected to Server (%s:%d)!", host.c_str(), port);

    std::string reply;
    if (!ReadReply(job, connection, reply)) {
        WriteLog(job, kLogFailure, "Mail Server Not Accepting Messages.");
        LogServerReply(job, reply);
        EndWorker(kWorkerFailed);
    }
    WriteLog(job, kLogProgress, "Sending: HELO %s\n", job.heloName.c_str());
    SendCommand(connection, "HELO %s\r\n", job.heloName.c_str());
    ReadReply(job, connection);  // a server that dislikes the name may still take the mail
    return 1;
}

int SendSender(const MailJob& job, std::string_view sender, SmtpConnection& connection) {
    // The copy gives %s a terminating NUL, which a string_view does not promise.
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

// Returns how many recipients the server took. A refused one is logged and the loop goes on, so
// one bad address does not stop the others; a list that cannot be opened gives 0, the same as a
// list with nobody accepted.
int SendRecipients(const MailJob& job, SmtpConnection& connection) {
    UniqueFile list = OpenFile(job.recipientListFile, "r");
    if (!list) return 0;
    int named = 0;
    int accepted = 0;
    std::string line;
    std::string recipient;
    while (ReadLinePiece(list.get(), kMaxRecipientLine, line)) {
        if (!RecipientOfListLine(line, recipient)) continue;
        SendCommand(connection, "RCPT TO: <%s>\r\n", recipient.c_str());
        WriteLog(job, kLogProgress, "To: <%s>...\n", recipient.c_str());
        // Counts attempts and not successes: with three recipients and one refused, the counter
        // ends at "3" and the function returns 2.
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
        }
    }
    return accepted;
}

int DeliverMessage(MailJob& job, std::span<const AttachmentEntry> attachments, platform::StopSignal& stop,
                   const MailTiming& timing) {
    try {
        std::string sender;
        const HeaderFile header = ReadHeaderFile(job.headerFile);  // once per send
        PrepareEnvelope(job, header, sender);
        SocketConnection connection(stop, timing.replyIdleStep);
        ConnectToServer(job, connection, timing.connectPollStep);
        WriteLog(job, kLogDetail, "Now sending message originator.\n");
        SendSender(job, sender, connection);
        if (SendRecipients(job, connection) == 0) {
            WriteLog(job, kLogFailure, "No valid recipients.\n");
            return kWorkerFailed;
        }
        SendMessageData(job, header, connection, attachments);
        SendCommand(connection, "QUIT\r\n");
        ReadReply(job, connection);
        connection.Socket().Shutdown();
        return kWorkerSent;
    } catch (const WorkerExit& exit) {
        return exit.code;
    }
}
