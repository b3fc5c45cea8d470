#include "formgate/mail/mail_job.h"

#include "platform/host_name.h"
#include "platform/text_limit.h"

int InitMailJob(MailJob* job) {
    if (job == nullptr) return 0;
    // There is no socket layer to start here; the host name is always at hand.
    *job = MailJob{};
    job->logFile = "NUL";
    job->logLevel = 1;
    job->smtpHost = "mailhost";
    job->smtpPort = 25;
    job->tempDirectory = ".";
    job->heloName = platform::CutText(platform::LocalHostName(), platform::kMaxPath);
    job->connectTimeLimit = 30;
    job->mimeFlag = 1;
    job->contentType = "text/plain";
    job->transferEncoding = "7bit";
    job->charset = "us-ascii";
    return 1;
}
