#include "formgate/mail/smtp/smtp_reply.h"

#include <string>

#include "formgate/base/log_file.h"
#include "formgate/mail/smtp/mail_timing.h"
#include "formgate/mail/smtp/smtp_connection.h"
#include "formgate/mail/message/worker_exit.h"

namespace {

[[noreturn]] void RefuseLongReply(const MailJob& job, const char* what) {
    WriteLog(job, kLogFailure, "The mail server's reply has more than %s; the conversation was ended.\n", what);
    EndWorker(kWorkerFailed, std::string("the server's reply had more than ") + what);
}

// One line up to its LF; after the server has closed, the line ends once the idle steps run out.
// `bytesLeft` counts down what the reply may still bring, including what is not kept.
std::string ReadReplyLine(const MailJob& job, SmtpConnection& connection, std::size_t& bytesLeft) {
    std::string line;
    int idle = 0;
    while (idle < kReplyIdleSteps) {
        char byte = 0;
        if (connection.PeekByte(&byte) == 0) {
            connection.NoteClosed();
            if (!connection.IdleWait()) EndWorker(kWorkerStopped);
            ++idle;
            continue;
        }
        if (connection.ReceiveByte(&byte) <= 0) {
            WriteLog(job, kLogFailure, "Socket Error, Ending Thread\n");
            EndWorker(kWorkerFailed, "the connection to the mail server broke");
        }
        if (bytesLeft-- == 0) RefuseLongReply(job, (std::to_string(kMaxReplyBytes) + " bytes").c_str());
        if (line.size() < kMaxReplyLine) line.push_back(byte);
        if (byte == '\n') break;
    }
    return line;
}

}  // namespace

int ReadReply(const MailJob& job, SmtpConnection& connection) {
    std::string lastLine;
    return ReadReply(job, connection, lastLine);
}

int ReadReply(const MailJob& job, SmtpConnection& connection, std::string& lastLine) {
    std::vector<std::string> lines;
    int positive = ReadReply(job, connection, lines);
    lastLine = connection.LastReply();
    return positive;
}

int ReadReply(const MailJob& job, SmtpConnection& connection, std::vector<std::string>& lines) {
    lines.clear();
    connection.NoteReply("");
    std::size_t bytesLeft = kMaxReplyBytes;
    std::string line;
    do {
        if (lines.size() == kMaxReplyLines) RefuseLongReply(job, (std::to_string(kMaxReplyLines) + " lines").c_str());
        line = ReadReplyLine(job, connection, bytesLeft);
        WriteLog(job, kLogDetail, "MS - %s", line.c_str());
        lines.push_back(line);
    } while (line.size() >= 4 && line[3] == '-');
    bool positive = !line.empty() && (line[0] == '2' || line[0] == '3');
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    connection.NoteReply(std::move(line));
    return positive ? 1 : 0;
}

int LogServerReply(const MailJob& job, const std::string& lastLine) {
    return WriteLog(job, kLogFailure, "Server reply: %s\n", lastLine.c_str());
}
