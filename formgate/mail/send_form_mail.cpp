#include "formgate/mail/send_form_mail.h"

#include <ctime>
#include <memory>
#include <vector>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/body_form.h"
#include "formgate/mail/dkim_signer.h"
#include "formgate/mail/form_fields.h"
#include "formgate/mail/mail_header.h"
#include "formgate/mail/pgp_encryption.h"
#include "formgate/mail/send_files.h"
#include "formgate/mail/send_with_worker.h"
#include "formgate/mail/stored_send.h"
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
    std::string header = ComposeMessageHeader(request, settings, std::time(nullptr));
    return SendComposedMessage(job, settings, bodyPath, header, request.GetFormValue("PGP_TARGET"), timing);
}

int SendComposedMessage(MailJob& job, const Settings& settings, std::string& bodyPath, std::string_view headerText,
                        std::string_view pgpTarget, const MailTiming& timing) {
    // The key is checked before anything is sent: a message that must be signed never goes out unsigned.
    std::unique_ptr<DkimSigner> signer;
    DkimSettings dkim{settings.dkimDomain, settings.dkimSelector, settings.dkimKeyFile};
    if (dkim.Requested()) {
        std::string error;
        signer = DkimSigner::Load(dkim, error);
        if (!signer) {
            WriteLog(job, kLogFailure, "%s; nothing was sent.\n", error.c_str());
            AbandonSend(kSendFailedMessage, {bodyPath});
        }
    }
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
    BodyForm form = ChooseBodyForm(bodyPath, settings.charset);
    job.charset = form.charset;
    job.transferEncoding = form.transferEncoding;
    job.headerCharset = settings.charset;
    job.dkimSigner = signer.get();

    std::vector<AttachmentEntry> attachments;
    std::string pending = TakePendingAttachmentPath();
    if (!pending.empty()) attachments.push_back({pending, AttachmentName(pending)});

    bool sent = settings.spoolDir.empty() && settings.sendmail.empty()
                    ? SendWithWorker(job, attachments, kSendLimitSeconds, timing) <= 1
                    : SendStoredMessage(job, settings, attachments, timing);
    job.dkimSigner = nullptr;
    if (!sent) FailRequest(kSendFailedMessage);
    return 1;
}

std::string AttachmentName(std::string_view path) {
    std::size_t separator = path.rfind('\\');
    if (separator == std::string_view::npos) separator = path.rfind('/');
    if (separator == std::string_view::npos || separator + 1 == path.size()) return std::string(path);
    return std::string(path.substr(separator + 1));
}
