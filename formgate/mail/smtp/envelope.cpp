/*
 * Derives a message's envelope from its parsed header. PrepareEnvelope settles the sender first;
 * then, unless the job already names a recipient list, it has CreateMailTempFile make an empty
 * file and writes the addresses of the recipient headers into it. A failing step ends the worker,
 * so a return means success.
 */
#include "formgate/mail/smtp/envelope.h"

#include <algorithm>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/message/header_file.h"
#include "formgate/mail/message/worker_exit.h"
#include "platform/ascii.h"
#include "platform/temp_file.h"
#include "platform/text_limit.h"

int PrepareEnvelope(MailJob& job, const HeaderFile& header, std::string& sender) {
    std::string value;
    // A header that is present but empty counts as missing, and the next name is tried.
    for (const char* name : {"X-Sender", "From", "Hidden-Sender"}) {
        if (FindHeaderValue(header, name, value) && !value.empty()) break;
        value.clear();
    }
    // The site's own address is the sender of every mail it sends as itself: the visitor's name in
    // From has no say.
    std::string_view siteSender = job.siteSender;
    // The site sender bypasses ChooseSender, so it needs the same cut: a line end in it would
    // otherwise reach MAIL FROM.
    siteSender = siteSender.substr(0, std::find_if(siteSender.begin(), siteSender.end(), platform::IsControl) -
                                          siteSender.begin());
    sender = platform::CutText(siteSender.empty() ? ChooseSender(value, job.sender) : std::string(siteSender),
                               kMaxSender);
    // ChooseSender can return nothing: a From of "<>" gives the empty text between the brackets,
    // without falling back to the job's sender.
    if (sender.empty()) {
        WriteLog(job, kLogFailure, "Fatal Error: No Sender Specified.\n");
        EndWorker(kWorkerFailed);
    }

    if (!job.recipientListFile.empty()) return 1;
    // The path goes straight into the job, so SendWithWorker can delete the file even when a later
    // step ends the worker.
    CreateMailTempFile(job, job.recipientListFile);
    UniqueFile list = OpenFile(job.recipientListFile, "w");
    if (!header.opened) {
        WriteLog(job, kLogFailure, "Cannot open Header File.");
        EndWorker(kWorkerFailed);
    }
    if (!list) {
        WriteLog(job, kLogFailure, "Could not Open temporary file, please specify path for TEMP files.");
        EndWorker(kWorkerTempFileFailed);
    }
    std::string name;
    for (std::size_t i = 0; i < header.pieces.size(); ++i) {
        // Only a piece that starts a line is parsed, so the rest of an overlong line cannot pass
        // for a recipient header.
        if (StartsLine(header, i) && ParseHeaderLine(header.pieces[i], name, value) && IsRecipientHeader(name)) {
            WriteAddressList(list.get(), value);
        }
    }
    return 1;
}

int CreateMailTempFile(const MailJob& job, std::string& path) {
    std::string directory = job.tempDirectory.empty() ? platform::SystemTempDirectory() : job.tempDirectory;
    std::string error;
    path = platform::CreateTempFile(directory, "HAR", error);
    if (path.empty()) {
        WriteLog(job, kLogFailure, "Could not Create temporary file, please specify path for TEMP files.");
        EndWorker(kWorkerTempFileFailed);
    }
    if (!OpenFile(path, "wb")) {
        WriteLog(job, kLogFailure, "Could not Open temporary file, please specify path for TEMP files.");
        EndWorker(kWorkerTempFileFailed);
    }
    WriteLog(job, kLogDetail, "QPAPI - TEMP FILE '%s'\n", path.c_str());
    return 1;
}
