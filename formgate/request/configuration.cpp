#include "formgate/request/configuration.h"

#include <cstdint>

#include "formgate/mail/log_file.h"
#include "formgate/mail/mail_job.h"
#include "platform/directories.h"
#include "platform/file_lock.h"
#include "platform/init_file_search.h"
#include "platform/profile.h"

namespace {

// Hands out the next receipt number. The read, the increment and the write happen under one
// exclusive lock, so that simultaneous runs never see the same number.
void AdvanceReceiptCounter(const std::string& iniPath, MailJob& job, CgiRequest& request) {
    if (iniPath.empty()) {
        request.SetFormValue("RECEIPT_NUMBER", "1");
        WriteLog(job, kLogFailure, "No initialisation file found: receipt number 1 is not counted.\n");
        return;
    }
    platform::FileLock lock(iniPath);
    int number = platform::ReadProfileInt(iniPath, kIniSection, "ReceiptNumber", 1);
    request.SetFormValue("RECEIPT_NUMBER", std::to_string(number));
    std::string error = lock.Error();
    if (lock.Held() && platform::WriteProfileString(iniPath, kIniSection, "ReceiptNumber",
                                                    std::to_string(int64_t{number} + 1), error)) {
        return;
    }
    WriteLog(job, kLogFailure, "Receipt number %d handed out, but the counter was not advanced: %s\n", number,
             error.c_str());
}

}  // namespace

Settings& TheSettings() {
    static Settings settings;
    return settings;
}

int ReadConfiguration(MailJob& job) {
    std::string currentDirectory = platform::CurrentDirectory();
    ApplyConfiguration(platform::SearchInitFile("QUILPT", ".ini"), currentDirectory, job, TheRequest(),
                       TheSettings());
    return 1;
}

void ApplyConfiguration(const std::string& iniPath, const std::string& currentDirectory, MailJob& job,
                        CgiRequest& request, Settings& settings) {
    auto text = [&iniPath](const char* key, std::string_view fallback) {
        return platform::ReadProfileString(iniPath, kIniSection, key, fallback);
    };
    settings.pgpDirectory = text("PGP_Path", kDefaultPgpDirectory);
    job.tempDirectory = text("TEMP", currentDirectory);
    job.logFile = text("LOGFILE", kDefaultLogFile);
    job.sender = text("DEFAULTSENDER", kDefaultSender);
    job.logLevel = platform::ReadProfileInt(iniPath, kIniSection, "LOG_LEVEL", 1);

    if (request.HasFormValue("RECEIPT_NUMBER")) AdvanceReceiptCounter(iniPath, job, request);

    if (!settings.pgpDirectory.empty() && settings.pgpDirectory.back() != '/') settings.pgpDirectory += '/';

    settings.templateDirectory = text("TEMPLATE_DIR", kDefaultTemplateDirectory);
    job.smtpHost = text("SMTP", kDefaultSmtpHost);
    settings.allowedReferrers = text("Referers", "");
    settings.defaultRecipient = text("DefaultRecipient", "");
    settings.allowedRecipients = text("AllowedRecipients", "");
    job.securitySetting = text("SMTP_Security", "none");
    job.security = ParseSmtpSecurity(job.securitySetting);
    job.smtpUser = text("SMTP_User", "");
    job.smtpPasswordFile = text("SMTP_PasswordFile", "");
    job.caFile = text("CAFile", "");
    std::string heloName = text("HeloName", "");
    if (!heloName.empty()) job.heloName = heloName;

    if (!request.HasFormValue("EMAIL") && request.HasFormValue("DEFAULTEMAIL")) {
        request.SetFormValue("EMAIL", request.GetFormValue("DEFAULTEMAIL"));
    }
    if (!request.HasFormValue("RECIPIENT")) {
        request.SetFormValue("RECIPIENT",
                             settings.defaultRecipient.empty() ? "webmaster" : settings.defaultRecipient);
    }
}
