#include "formgate/mail/message_data.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/text.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/attachment_name_headers.h"
#include "formgate/mail/base64.h"
#include "formgate/mail/header_file.h"
#include "formgate/mail/smtp_command.h"
#include "formgate/mail/smtp_reply.h"
#include "formgate/mail/worker_exit.h"
#include "platform/ascii.h"
#include "platform/random_bits.h"

namespace {

constexpr std::size_t kMaxBodyPiece = kMaxLineText;
static_assert(kMaxBodyPiece <= kMaxCommand, "a body piece goes out whole in one command");

constexpr std::string_view kDefaultBoundary = "divider";

// Whether a body line could be taken for a delimiter of `boundary`, or holds it.
bool BodyHolds(const MailJob& job, std::string_view boundary, bool anywhere) {
    UniqueFile body = OpenFile(job.bodyFile, "r");
    if (!body) return false;
    std::string delimiter = "--" + std::string(boundary);
    std::string piece;
    bool atLineStart = true;
    while (ReadLinePiece(body.get(), kMaxBodyPiece, piece)) {
        if (atLineStart && piece.starts_with(delimiter)) return true;
        if (anywhere && piece.find(boundary) != std::string::npos) return true;
        atLineStart = piece.back() == '\n';
    }
    return false;
}

// "divider", unless a body line begins with "--divider": then a longer boundary found in no
// line, so that no form value can close the text part or start a part of its own.
std::string ChooseBoundary(const MailJob& job) {
    if (!BodyHolds(job, kDefaultBoundary, false)) return std::string(kDefaultBoundary);
    for (;;) {
        char random[24];
        std::snprintf(random, sizeof random, "%016llX", static_cast<unsigned long long>(platform::RandomBits64()));
        std::string boundary = std::string(kDefaultBoundary) + "=_" + random;
        if (!BodyHolds(job, boundary, true)) return boundary;
    }
}

// Each header line whole, whatever its length, with its own CR LF: the pieces of a long line
// go out one after the other on the same line.
void SendHeaderLines(const MailJob& job, const HeaderFile& header, SmtpConnection& connection) {
    std::string name;
    std::string value;
    bool sending = false;  // the line being sent, its rest pieces to follow
    for (std::size_t i = 0; i < header.pieces.size(); ++i) {
        const std::string& piece = header.pieces[i];
        if (!StartsLine(header, i)) {
            if (sending) SendText(connection, piece.substr(0, piece.find_last_not_of("\r\n") + 1));
        } else if (ParseHeaderLine(piece, name, value)) {
            sending = !platform::EqualsIgnoreCase(name, "BCC");  // its addresses are envelope only
            if (sending) {
                SendText(connection, name);
                SendText(connection, ": ");
                SendText(connection, value);
            }
            WriteLog(job, kLogDetail, "%s: %s\n", name.c_str(), value.c_str());
        } else {
            sending = false;
        }
        if (sending && piece.ends_with('\n')) {
            SendText(connection, "\r\n");
            sending = false;
        }
    }
    if (sending) SendText(connection, "\r\n");  // a last line without its line end
}

void SendBody(const MailJob& job, SmtpConnection& connection) {
    UniqueFile body = OpenFile(job.bodyFile, "r");
    if (!body) return;
    std::string piece;
    bool atLineStart = true;
    while (ReadLinePiece(body.get(), kMaxBodyPiece, piece)) {
        // The extra dot goes out on its own so that a full piece is not cut by the command limit.
        if (atLineStart && piece[0] == '.') SendText(connection, ".");
        SendCommand(connection, "%s", piece.c_str());
        WriteLog(job, kLogDetail, "%s", piece.c_str());
        atLineStart = piece.back() == '\n';
    }
    WriteLog(job, kLogProgress, "Message Body Sent.\n");
}

void SendAttachment(const MailJob& job, SmtpConnection& connection, const AttachmentEntry& entry,
                    const std::string& boundaryLine) {
    WriteLog(job, kLogProgress, "Sending attachment '%s'...\n", entry.filePath.c_str());
    UniqueFile file = OpenFile(entry.filePath, "rb");
    if (!file) {
        WriteLog(job, kLogProgress, "Could not open attachment '%s'\n", entry.filePath.c_str());
        return;
    }
    SendText(connection, boundaryLine);
    SendText(connection, AttachmentNameHeaders(entry.name));
    SendText(connection, "Content-Transfer-Encoding: base64\r\n\r\n");
    SendBase64(file.get(), connection);
    WriteLog(job, kLogProgress, "Attachment Sent.\n");
}

}  // namespace

int SendMessageData(const MailJob& job, const HeaderFile& header, SmtpConnection& connection,
                    std::span<const AttachmentEntry> attachments) {
    bool mime = job.mimeFlag != 0;
    SendText(connection, "DATA\n");
    std::string reply;
    if (!ReadReply(job, connection, reply)) {
        WriteLog(job, kLogFailure, "Mail Server Will Not Accept Message Data.\n");
        LogServerReply(job, reply);
        EndWorker(kWorkerFailed);
    }
    WriteLog(job, kLogDetail, "Message Data Follows:\n");
    if (mime) {
        SendText(connection, "MIME-Version: 1.0\r\n");
        WriteLog(job, kLogDetail, "MIME-Version: 1.0\n");
    }
    SendHeaderLines(job, header, connection);
    const std::string boundary = mime ? ChooseBoundary(job) : std::string();
    const std::string boundaryLine = "--" + boundary + "\r\n";
    if (mime) {
        SendText(connection, "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n");
        SendText(connection, boundaryLine);
        SendCommand(connection, "Content-Type: %s; charset=\"%s\"\r\n", job.contentType.c_str(), job.charset.c_str());
        SendCommand(connection, "Content-Transfer-Encoding: %s\r\n", job.transferEncoding.c_str());
    }
    SendText(connection, "\r\n");
    WriteLog(job, kLogProgress, "Sending Message Body...\n");
    SendBody(job, connection);
    if (mime) SendText(connection, "\r\n");
    SendText(connection, "\r\n");
    if (mime) {
        for (const AttachmentEntry& entry : attachments) SendAttachment(job, connection, entry, boundaryLine);
        SendText(connection, "\r\n--" + boundary + "--\r\n");
    }
    SendText(connection, "\r\n.\r\n");
    if (!ReadReply(job, connection, reply)) {
        WriteLog(job, kLogFailure, "Mail Server Returned Error on EOM (End of Message).\n");
        LogServerReply(job, reply);
        EndWorker(kWorkerFailed);
    }
    return 1;
}
