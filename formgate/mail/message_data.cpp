#include "formgate/mail/message_data.h"

#include <string>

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

namespace {

constexpr std::size_t kMaxBodyPiece = 1999;
constexpr const char* kBoundaryLine = "--divider\r\n";

void SendHeaderLines(const MailJob& job, const HeaderFile& header, SmtpConnection& connection) {
    std::string name;
    std::string value;
    for (const std::string& piece : header.pieces) {
        if (!ParseHeaderLine(piece, name, value)) continue;
        if (platform::EqualsIgnoreCase(name, "BCC")) continue;  // its addresses are envelope only
        SendCommand(connection, "%s: %s\r\n", name.c_str(), value.c_str());
        WriteLog(job, kLogDetail, "%s: %s\n", name.c_str(), value.c_str());
    }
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

void SendAttachment(const MailJob& job, SmtpConnection& connection, const AttachmentEntry& entry) {
    WriteLog(job, kLogProgress, "Sending attachment '%s'...\n", entry.filePath.c_str());
    UniqueFile file = OpenFile(entry.filePath, "rb");
    if (!file) {
        WriteLog(job, kLogProgress, "Could not open attachment '%s'\n", entry.filePath.c_str());
        return;
    }
    SendText(connection, kBoundaryLine);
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
    if (!ReadReply(job, connection)) {
        WriteLog(job, kLogFailure, "Mail Server Will Not Accept Message Data.\n");
        EndWorker(kWorkerFailed);
    }
    WriteLog(job, kLogDetail, "Message Data Follows:\n");
    if (mime) {
        SendText(connection, "MIME-Version: 1.0\r\n");
        WriteLog(job, kLogDetail, "MIME-Version: 1.0\n");
    }
    SendHeaderLines(job, header, connection);
    if (mime) {
        SendText(connection, "Content-Type: multipart/mixed; boundary=\"divider\"\r\n\r\n");
        SendText(connection, kBoundaryLine);
        SendCommand(connection, "Content-Type: %s; charset=\"%s\"\r\n", job.contentType.c_str(), job.charset.c_str());
        SendCommand(connection, "Content-Transfer-Encoding: %s\r\n", job.transferEncoding.c_str());
    }
    SendText(connection, "\r\n");
    WriteLog(job, kLogProgress, "Sending Message Body...\n");
    SendBody(job, connection);
    if (mime) SendText(connection, "\r\n");
    SendText(connection, "\r\n");
    if (mime) {
        for (const AttachmentEntry& entry : attachments) SendAttachment(job, connection, entry);
        SendText(connection, "\r\n--divider--\r\n");
    }
    SendText(connection, "\r\n.\r\n");
    if (!ReadReply(job, connection)) {
        WriteLog(job, kLogFailure, "Mail Server Returned Error on EOM (End of Message).\n");
        EndWorker(kWorkerFailed);
    }
    return 1;
}
