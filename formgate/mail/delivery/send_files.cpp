/*
 * Makes the temporary files of a send, named or nameless, and ends a send that cannot go on. Both
 * creators use the job's temporary directory, but only CreateSendTempFile ends the request on
 * failure; CreateUnnamedSendFile leaves that decision to its caller.
 */
#include "formgate/mail/delivery/send_files.h"

#include <cerrno>
#include <cstring>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "platform/temp_file.h"

std::string CreateSendTempFile(const MailJob& job) {
    std::string error;
    std::string path = platform::CreateTempFile(job.tempDirectory, "WEB", error);
    if (path.empty()) AbandonSend("Could not Create Temporary File!", {});
    WriteLog(job, kLogDetail, "QUILLPOST - Temporary File '%s'\n", path.c_str());
    return path;
}

UniqueFile CreateUnnamedSendFile(const MailJob& job, std::string& error) {
    std::string path = platform::CreateTempFile(job.tempDirectory, "WEB", error);
    if (path.empty()) return nullptr;
    UniqueFile file = OpenFile(path, "w+b");
    // The reason is taken before the removal below, which could change errno.
    if (!file) error = "cannot open '" + path + "': " + std::strerror(errno);
    platform::RemoveTempFile(path);
    return file;
}

void AbandonSend(std::string_view message, std::initializer_list<std::string> files, FailureKind kind) {
    // Removal comes first because FailRequest does not return.
    for (const std::string& file : files) platform::RemoveTempFile(file);
    FailRequest(message, kind);
}
