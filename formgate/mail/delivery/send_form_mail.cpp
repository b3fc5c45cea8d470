/*
 * Turns a submitted form into a mail and sends it directly or through the stored route.
 * SendFormMail lists the fields within the size limit, gives the message its ID and composes the
 * header; SendComposedMessage then loads the key, encrypts, fills the job and picks the route. The
 * order matters: size and key are checked before anything leaves, and the body's encoding is
 * chosen from the file that is really sent. Failures end the request instead of coming back to the
 * caller.
 */
#include "formgate/mail/delivery/send_form_mail.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/message/body_form.h"
#include "formgate/mail/dkim/dkim_signer.h"
#include "formgate/mail/message/form_fields.h"
#include "formgate/mail/message/mail_header.h"
#include "formgate/mail/delivery/pgp_encryption.h"
#include "formgate/mail/delivery/send_files.h"
#include "formgate/mail/delivery/send_with_worker.h"
#include "formgate/mail/delivery/stored_send.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/delivery_mode.h"
#include "formgate/request/settings.h"
#include "formgate/template/pending_attachment.h"

namespace {

// Text written through a FILE into memory, up to a limit; what would pass it is only counted.
struct BoundedText {
    std::string text;
    std::size_t limit = 0;
    // Once true it stays true, and nothing more is appended.
    bool passed = false;
};

ssize_t WriteBounded(void* cookie, const char* bytes, std::size_t size) {
    auto& out = *static_cast<BoundedText*>(cookie);
    // The text never grows past the limit, so the subtraction cannot wrap. With a limit of 10 and
    // 8 bytes held, a piece of 3 exceeds the 2 left and sets passed; a later piece of 1 is dropped
    // as well, since the text would otherwise have a gap.
    if (out.passed || size > out.limit - out.text.size()) {
        out.passed = true;
    } else {
        out.text.append(bytes, size);
    }
    // Claims the full size even for dropped bytes; a smaller count would be a write error to the
    // stream.
    return static_cast<ssize_t>(size);
}

// The body listing, or false when it would pass the limit; never more than the limit is held.
bool ListBody(const CgiRequest& request, long long limit, std::string& body) {
    BoundedText out;
    out.limit = static_cast<std::size_t>(limit);
    cookie_io_functions_t functions{};
    functions.write = WriteBounded;
    std::FILE* file = fopencookie(&out, "w", functions);
    if (file == nullptr) return false;
    ListFormFields(request, file, kMailBodyLineFormat);
    // The stream buffers, so the last bytes may reach WriteBounded only in this call. The text and
    // the passed flag are final after it, not before.
    std::fclose(file);
    body = std::move(out.text);
    return !out.passed;
}

[[noreturn]] void RefuseSize(const MailJob& job, const char* what, long long limit,
                             std::initializer_list<std::string> files) {
    WriteLog(job, kLogFailure, "The %s would pass MaxMailBytes (%lld bytes); nothing was sent.\n", what, limit);
    AbandonSend(kTooMuchDataMessage, files, FailureKind::kTooMuchData);
}

}  // namespace

SendResult SendFormMail(const CgiRequest& request, const Settings& settings, MailJob& job, const MailTiming& timing,
                        const BeforeSend& beforeSend) {
    if (request.HasFormValue("DISABLE_MAIL")) return SendResult::kDisabled;
    const long long limit = MailByteLimit(settings);
    std::string listing;
    // Comes before the callback and the first temporary file, so a refusal has nothing to remove.
    if (!ListBody(request, limit, listing)) RefuseSize(job, "mail body", limit, {});
    const std::string messageId = FormMessageId(settings);
    // The callback gets the same ID that goes into the header below, so what the caller keeps
    // under it can be matched to the mail later. It runs while no temporary file exists yet.
    if (beforeSend) beforeSend(messageId);
    std::string bodyPath = CreateSendTempFile(job);
    {
        UniqueFile body = OpenFile(bodyPath, "w");
        // Going on would answer "Form Sent Successfully" for a mail that was never sent.
        if (!body) AbandonSend("Could Not Open Message File (1)!", {bodyPath});
        std::fwrite(listing.data(), 1, listing.size(), body.get());
    }
    const std::string named = request.GetFormValue("RECIPIENT");
    // The resolved list serves only the log entry here; the header is composed from the request
    // and the settings.
    const std::string resolved = ResolveAliases(named, settings.aliases);
    if (resolved != named) WriteLog(job, kLogProgress, "RECIPIENT %s names %s.\n", named.c_str(), resolved.c_str());
    std::string header = ComposeMessageHeader(request, settings, std::time(nullptr), messageId);
    std::vector<AttachmentEntry> uploads;
    for (const UploadedFile& file : request.Uploads().Files()) uploads.push_back({file.path, file.fileName, file.declaredType});
    return SendComposedMessage(job, settings, bodyPath, header, request.GetFormValue("PGP_TARGET"), uploads, timing);
}

// bodyPath is replaced when a target asks for encryption, so afterwards it names the file that was
// sent. A kNotSent result is never returned: it becomes the failure page at the end.
SendResult SendComposedMessage(MailJob& job, const Settings& settings, std::string& bodyPath,
                               std::string_view headerText, std::string_view pgpTarget,
                               std::span<const AttachmentEntry> uploads, const MailTiming& timing) {
    std::string problem = DeliveryProblem(settings);
    // A problem is only logged; the send goes on with the mode EffectiveDelivery gives.
    if (!problem.empty()) WriteLog(job, kLogFailure, "%s\n", problem.c_str());
    // Queued mail is signed when it is delivered, with the key the delivering runner has then.
    const bool queued = EffectiveDelivery(settings) == DeliveryMode::kQueue;
    // The key is checked before anything is sent: a message that must be signed never goes out unsigned.
    std::unique_ptr<DkimSigner> signer;
    DkimSettings dkim{settings.dkimDomain, settings.dkimSelector, settings.dkimKeyFile};
    if (dkim.Requested() && !queued) {
        std::string error;
        signer = DkimSigner::Load(dkim, error);
        if (!signer) {
            WriteLog(job, kLogFailure, "%s; nothing was sent.\n", error.c_str());
            AbandonSend(kSendFailedMessage, {bodyPath});
        }
    }
    if (!pgpTarget.empty()) {
        EncryptBody(job, bodyPath, pgpTarget, settings.pgpDirectory, timing.pgpPollStep);
        // The listing was measured before encryption, which changes the size, so the output is
        // measured again. With a limit of 1000 bytes, 1000 pass and 1001 are refused.
        const long long limit = MailByteLimit(settings);
        struct stat encrypted {};
        if (stat(bodyPath.c_str(), &encrypted) == 0 && encrypted.st_size > limit) {
            RefuseSize(job, "encrypted mail body", limit, {bodyPath});
        }
    }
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
    // Has to follow EncryptBody, since the charset and transfer encoding must fit the file now
    // named by bodyPath. The header keeps the site's charset, which may differ from the one chosen
    // for the body.
    BodyForm form = ChooseBodyForm(bodyPath, settings.charset);
    job.charset = form.charset;
    job.transferEncoding = form.transferEncoding;
    job.headerCharset = settings.charset;
    // Borrowed: this function owns the signer, so the pointer is cleared again after the send,
    // before the signer is destroyed and while the job lives on.
    job.dkimSigner = signer.get();
    job.siteSender = settings.mailFrom;

    std::vector<AttachmentEntry> attachments;
    // The pending file goes ahead of the uploads. It has only a path, so its name is cut from
    // that; uploads bring their own names.
    std::string pending = TakePendingAttachmentPath();
    if (!pending.empty()) attachments.push_back({pending, AttachmentName(pending)});
    attachments.insert(attachments.end(), uploads.begin(), uploads.end());

    SendResult result = SendResult::kNotSent;
    // Without a spool or Sendmail the worker sends at once, and a code of 1 or less counts as
    // sent. With either one set, the stored route decides the result.
    if (settings.spoolDir.empty() && settings.sendmail.empty()) {
        if (SendWithWorker(job, attachments, kSendLimitSeconds, timing) <= 1) result = SendResult::kSent;
    } else {
        result = SendStoredMessage(job, settings, attachments, timing, queued);
    }
    job.dkimSigner = nullptr;
    if (result == SendResult::kNotSent) FailRequest(kSendFailedMessage);
    return result;
}

std::string AttachmentName(std::string_view path) {
    std::size_t separator = path.rfind('\\');
    if (separator == std::string_view::npos) separator = path.rfind('/');
    // A path without a separator, or one that ends in it such as "dir/", is returned whole, so the
    // name is empty only for an empty path.
    if (separator == std::string_view::npos || separator + 1 == path.size()) return std::string(path);
    return std::string(path.substr(separator + 1));
}
