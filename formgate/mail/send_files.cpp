/*
 * Makes the send step's named temporary files and ends a request that cannot go on.
 */
#include "formgate/mail/send_files.h"

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "platform/temp_file.h"

std::string CreateSendTempFile(const MailJob& job) {
    std::string error;
    std::string path = platform::CreateTempFile(job.tempDirectory, "WEB", error);
    if (path.empty()) AbandonSend("Could not Create Temporary File!", {});
    WriteLog(job, kLogDetail, "QUILLPOST - Temporary File '%s'\n", path.c_str());
    return path;
}

void AbandonSend(std::string_view message, std::initializer_list<std::string> files) {
    // The files go first because FailRequest does not come back; removal placed after it would
    // never run.
    for (const std::string& file : files) platform::RemoveTempFile(file);
    FailRequest(message);
}
