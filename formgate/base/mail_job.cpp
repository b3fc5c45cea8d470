#include "formgate/base/mail_job.h"

#include <utility>

#include "platform/ascii.h"

int InitMailJob(MailJob* job) {
    if (job == nullptr) return 0;
    MailJob defaults;
    defaults.logFile = "NUL";
    defaults.logLevel = 1;
    defaults.smtpHost = "mailhost";
    defaults.smtpPort = 25;
    defaults.tempDirectory = ".";
    defaults.connectTimeLimit = 30;
    defaults.mimeFlag = 1;
    defaults.contentType = "text/plain";
    defaults.transferEncoding = "7bit";
    defaults.charset = "us-ascii";
    *job = std::move(defaults);
    return 1;
}

SmtpSecurity ParseSmtpSecurity(std::string_view setting) {
    if (platform::EqualsIgnoreCase(setting, "none")) return SmtpSecurity::kNone;
    if (platform::EqualsIgnoreCase(setting, "starttls")) return SmtpSecurity::kStartTls;
    if (platform::EqualsIgnoreCase(setting, "tls")) return SmtpSecurity::kTls;
    return SmtpSecurity::kUnknown;
}
