#include "formgate/mail/smtp/smtp_reply.h"

#include <string>

#include "formgate/base/log_file.h"
#include "formgate/mail/smtp/mail_timing.h"
#include "formgate/mail/smtp/smtp_connection.h"
#include "formgate/mail/message/worker_exit.h"

namespace {

// One line up to its LF; after the server has closed, the line ends once the idle steps run out.
std::string ReadReplyLine(const MailJob& job, SmtpConnection& connection) {
    std::string line;
    int idle = 0;
    while (idle < kReplyIdleSteps) {
        char byte = 0;
        if (connection.PeekByte(&byte) == 0) {
            if (!connection.IdleWait()) EndWorker(kWorkerStopped);
            ++idle;
            continue;
        }
        if (connection.ReceiveByte(&byte) <= 0) {
            WriteLog(job, kLogFailure, "Socket Error, Ending Thread\n");
            EndWorker(kWorkerFailed);
        }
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
    std::string line;
    do {
        line = ReadReplyLine(job, connection);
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
