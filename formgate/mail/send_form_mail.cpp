#include "formgate/mail/send_form_mail.h"

#include <vector>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/form_fields.h"
#include "formgate/mail/mail_header.h"
#include "formgate/mail/pgp_encryption.h"
#include "formgate/mail/send_files.h"
#include "formgate/mail/send_with_worker.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "formgate/template/pending_attachment.h"

int SendFormMail(const CgiRequest& request, const Settings& settings, MailJob& job, const MailTiming& timing) {
    if (request.HasFormValue("DISABLE_MAIL")) return 0;
    std::string bodyPath = CreateSendTempFile(job);
    {
        UniqueFile body = OpenFile(bodyPath, "w");
        // Going on would answer "Form Sent Successfully" for a mail that was never sent.
        if (!body) AbandonSend("Could Not Open Message File (1)!", {bodyPath});
        ListFormFields(request, body.get(), kMailBodyLineFormat);
    }
    std::string header = ComposeMailHeader(request, "EMAIL", "RECIPIENT", "SUBJECT");
    std::vector<AttachmentEntry> uploads;
    for (const UploadedFile& file : request.Uploads().Files()) uploads.push_back({file.path, file.fileName});
    return SendComposedMessage(job, settings, bodyPath, header, request.GetFormValue("PGP_TARGET"), uploads, timing);
}

int SendComposedMessage(MailJob& job, const Settings& settings, std::string& bodyPath, std::string_view headerText,
                        std::string_view pgpTarget, std::span<const AttachmentEntry> uploads,
                        const MailTiming& timing) {
    if (!pgpTarget.empty()) EncryptBody(job, bodyPath, pgpTarget, settings.pgpDirectory, timing.pgpPollStep);
    std::string headerPath = CreateSendTempFile(job);
    if (UniqueFile header = OpenFile(headerPath, "w")) {
        std::fwrite(headerText.data(), 1, headerText.size(), header.get());
    } else {
        WriteLog(job, kLogFailure, "Error opening header file.\n");
    }
    job.bodyFile = bodyPath;
    job.headerFile = headerPath;
    job.recipientListFile.clear();
    job.connectTimeLimit = kSendConnectLimitSeconds;

    std::vector<AttachmentEntry> attachments;
    std::string pending = TakePendingAttachmentPath();
    if (!pending.empty()) attachments.push_back({pending, AttachmentName(pending)});
    attachments.insert(attachments.end(), uploads.begin(), uploads.end());

    if (SendWithWorker(job, attachments, kSendLimitSeconds, timing) > 1) {
        FailRequest("Error Sending Email!  Check log file for specific error!\n");
    }
    return 1;
}

std::string AttachmentName(std::string_view path) {
    std::size_t separator = path.rfind('\\');
    if (separator == std::string_view::npos) separator = path.rfind('/');
    if (separator == std::string_view::npos || separator + 1 == path.size()) return std::string(path);
    return std::string(path.substr(separator + 1));
}
