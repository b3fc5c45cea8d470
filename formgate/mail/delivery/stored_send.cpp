/*
 * Composes a mail from the job's files and either stores it in the spool or hands it straight to
 * the Sendmail program. SendStoredMessage prepares the envelope and two closures, one that renders
 * the content into a file and one that removes the job's files; Spooled and HandedOff decide when
 * each runs. Rendering reads the job's files, so removal has to come after it, and it is done on
 * failure too. With a spool, the first attempt follows at once under the lock taken while storing,
 * unless the mail is queued.
 */
#include "formgate/mail/delivery/stored_send.h"

#include <string>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/smtp/envelope.h"
#include "formgate/mail/delivery/file_connection.h"
#include "formgate/mail/message/header_file.h"
#include "formgate/mail/message/message_data.h"
#include "formgate/mail/delivery/send_files.h"
#include "formgate/mail/delivery/send_with_worker.h"
#include "formgate/mail/delivery/sendmail_handoff.h"
#include "formgate/mail/smtp/smtp_session.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/delivery/spool_delivery.h"
#include "formgate/mail/delivery/delivery_route.h"
#include "formgate/mail/delivery/delivery_signer.h"
#include "formgate/mail/delivery/stored_content.h"
#include "formgate/mail/message/worker_exit.h"
#include "formgate/request/settings.h"
#include "platform/durable_file.h"

namespace {

// The content in wire form into the file; false when it cannot be made or written.
bool RenderContent(const MailJob& job, const HeaderFile& header, std::span<const AttachmentEntry> attachments,
                   std::FILE* file) {
    FileConnection connection(file);
    try {
        // A failure while composing arrives as a WorkerExit; turned into false here, it makes the
        // spool abandon the entry or HandedOff give up, rather than ending the request's work
        // midway.
        SendMessageContent(job, header, connection, attachments);
    } catch (const WorkerExit&) {
        return false;
    }
    return connection.Written();
}

SendResult Spooled(MailJob& job, const Settings& settings, const SpoolEnvelope& envelope,
                   const std::function<bool(std::FILE*)>& render, const MailTiming& timing,
                   const std::function<void()>& removeFiles, bool queued) {
    Spool spool(settings.spoolDir);
    platform::FileInUse lock;
    std::string id;
    std::string error;
    // The lock is asked for only when an attempt follows here, so that no other runner can take
    // the entry between its storing and that attempt. A queued mail is left free for a runner.
    bool stored = spool.Store(envelope, render, queued ? nullptr : &lock, id, error);
    removeFiles();
    if (!stored) {
        WriteLog(job, kLogFailure, "The mail could not be spooled in '%s': %s\n", settings.spoolDir.c_str(),
                 error.c_str());
        return SendResult::kNotSent;
    }
    WriteLog(job, kLogProgress, "Mail spooled as %s%s.\n", id.c_str(), queued ? " for the queue's delivery" : "");
    if (queued) return SendResult::kSpooled;
    DeliverySigner signer(settings);  // the content is signed already
    // The lock is a local of this function and so is held through the whole attempt. A kept entry
    // is reported as spooled; a failed one as refused, which still differs from kNotSent, the
    // result when nothing was stored.
    switch (AttemptSpooled(job, settings, spool, id, *SingleRunRoute(settings, timing), signer)) {
        case SpoolOutcome::kDelivered: return SendResult::kSent;
        case SpoolOutcome::kKept: return SendResult::kSpooled;
        case SpoolOutcome::kFailed: return SendResult::kRefused;
    }
    return SendResult::kSpooled;
}

SendResult HandedOff(MailJob& job, const Settings& settings, const SpoolEnvelope& envelope,
               const std::function<bool(std::FILE*)>& render, const std::function<void()>& removeFiles) {
    std::string error;
    UniqueFile content = CreateUnnamedSendFile(job, error);
    // The flush brings out write errors still hidden in the buffer, such as a full disk, before
    // the job's files are removed.
    bool rendered = content && render(content.get()) && std::fflush(content.get()) == 0;
    removeFiles();
    if (!rendered) {
        WriteLog(job, kLogFailure, "The mail could not be composed for %s: %s\n", settings.sendmail.c_str(),
                 error.empty() ? "cannot write the temporary file" : error.c_str());
        return SendResult::kNotSent;
    }
    // StoredContent takes the file's position as the start of the content; without the rewind it
    // would start at the end and send nothing.
    std::rewind(content.get());
    if (HandOffToSendmail(job, settings.sendmail, envelope, StoredContent(content.get()), error)) return SendResult::kSent;
    WriteLog(job, kLogFailure, "The mail system did not take the message: %s\n", error.c_str());
    return SendResult::kNotSent;
}

}  // namespace

SendResult SendStoredMessage(MailJob& job, const Settings& settings, std::span<const AttachmentEntry> attachments,
                             const MailTiming& timing, bool queued) {
    // Noted before PrepareEnvelope runs, because the list is afterwards read from
    // job.recipientListFile even when that name was empty on entry.
    bool listMadeHere = job.recipientListFile.empty();
    auto removeFiles = [&] { RemoveMessageFiles(job, listMadeHere); };
    SpoolEnvelope envelope;
    HeaderFile header;
    try {
        header = ReadHeaderFile(job.headerFile);
        PrepareEnvelope(job, header, envelope.sender);
    } catch (const WorkerExit&) {
        removeFiles();
        return SendResult::kNotSent;
    }
    envelope.recipients = ReadRecipientList(job.recipientListFile);
    envelope.signAtDelivery = queued;
    // Nothing is rendered yet: the closure runs once Spooled or HandedOff has a file for it, and
    // it refers to locals of this function, so it must not outlive the call.
    auto render = [&](std::FILE* file) { return RenderContent(job, header, attachments, file); };
    // The spool wins when both are set; the Sendmail program is then the route SingleRunRoute
    // chooses for the first attempt.
    if (!settings.spoolDir.empty()) return Spooled(job, settings, envelope, render, timing, removeFiles, queued);
    return HandedOff(job, settings, envelope, render, removeFiles);
}
