#include "formgate/mail/send_files.h"

#include <cstdio>

#include "formgate/flow/failure_page.h"
#include "formgate/flow/request_driver.h"
#include "formgate/mail/log_file.h"
#include "formgate/mail/mail_job.h"
#include "platform/temp_file.h"

std::string CreateSendTempFile(const MailJob& job) {
    std::string error;
    std::string path = platform::CreateTempFile(job.tempDirectory, "WEB", error);
    if (path.empty()) AbandonSend(job, "Could not Create Temporary File!", {});
    WriteLog(job, kLogDetail, "QUILLPOST - Temporary File '%s'\n", path.c_str());
    return path;
}

void AbandonSend(const MailJob& job, std::string_view message, std::initializer_list<std::string> files) {
    for (const std::string& file : files) platform::RemoveTempFile(file);
    WriteFailurePage(job, message);
    EndRequest();
}
