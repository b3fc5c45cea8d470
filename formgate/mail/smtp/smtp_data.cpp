#include "formgate/mail/smtp/smtp_data.h"

#include <string>

#include "formgate/base/log_file.h"
#include "formgate/mail/message/message_data.h"
#include "formgate/mail/smtp/smtp_command.h"
#include "formgate/mail/message/worker_exit.h"
#include "formgate/mail/smtp/smtp_reply.h"

int SendMessageData(const MailJob& job, const HeaderFile& header, SmtpConnection& connection,
                    std::span<const AttachmentEntry> attachments) {
    return SendMessageData(job, connection,
                           [&](SmtpConnection& data) { SendMessageContent(job, header, data, attachments); });
}

int SendMessageData(const MailJob& job, SmtpConnection& connection,
                    const std::function<void(SmtpConnection&)>& sendContent) {
    SendText(connection, "DATA\n");
    std::string reply;
    if (!ReadReply(job, connection, reply)) {
        WriteLog(job, kLogFailure, "Mail Server Will Not Accept Message Data.\n");
        LogServerReply(job, reply);
        EndWorker(kWorkerFailed);
    }
    sendContent(connection);
    SendText(connection, ".\r\n");
    if (!ReadReply(job, connection, reply)) {
        WriteLog(job, kLogFailure, "Mail Server Returned Error on EOM (End of Message).\n");
        LogServerReply(job, reply);
        EndWorker(kWorkerFailed);
    }
    return 1;
}
