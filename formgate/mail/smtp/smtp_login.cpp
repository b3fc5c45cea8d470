#include "formgate/mail/smtp/smtp_login.h"

#include <string_view>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/message/base64.h"
#include "formgate/mail/smtp/smtp_capabilities.h"
#include "formgate/mail/smtp/smtp_command.h"
#include "formgate/mail/smtp/smtp_reply.h"
#include "formgate/mail/message/worker_exit.h"
#include "platform/secret_file.h"

namespace {

// The one entry of a refused login, with the server's last reply line (535 and its words).
[[noreturn]] void LoginRefused(const MailJob& job, const std::string& host, const std::string& reply) {
    WriteLog(job, kLogFailure, "Mail server (%s) refused the login of user [%s]: %s\n", host.c_str(),
             job.smtpUser.c_str(), reply.c_str());
    EndWorker(kWorkerFailed, "login of user [" + job.smtpUser + "] refused: " + (reply.empty() ? "no reply" : reply));
}

// Sends one secret line of a login; the log shows what it is, never the text.
bool SendSecret(const MailJob& job, SmtpConnection& connection, const char* shown, std::string secret,
                std::string& reply) {
    WriteLog(job, kLogProgress, "Sending: %s\n", shown);
    secret += "\r\n";
    SendText(connection, secret);
    platform::WipeSecret(secret);
    return ReadReply(job, connection, reply) == 1;
}

}  // namespace

Password::~Password() { platform::WipeSecret(text_); }

Password ReadPasswordFile(const MailJob& job) {
    const char* path = job.smtpPasswordFile.c_str();
    platform::SecretFile file = platform::ReadSecretFile(job.smtpPasswordFile, kMaxPassword);
    if (file.status == platform::SecretFile::Status::kUnreadable) {
        WriteLog(job, kLogFailure, "Password file (%s) cannot be read: %s\n", path, file.error.c_str());
        EndWorker(kWorkerFailed, "the password file " + job.smtpPasswordFile + " cannot be read: " + file.error);
    }
    if (file.status == platform::SecretFile::Status::kReadableByOthers) {
        WriteLog(job, kLogFailure, "Password file (%s) may be read by others (mode %03o); not used: chmod o-r it.\n",
                 path, static_cast<unsigned>(file.mode & 0777));
        EndWorker(kWorkerFailed, "the password file " + job.smtpPasswordFile + " may be read by others");
    }
    return Password(std::move(file.secret));
}

void LogIn(const MailJob& job, SmtpConnection& connection, const SmtpCapabilities& capabilities,
           const std::string& host, const Password& password) {
    std::string reply;
    if (capabilities.authPlain) {
        std::string credentials = '\0' + job.smtpUser + '\0' + password.Text();
        std::string command = "AUTH PLAIN " + EncodeBase64(credentials);
        platform::WipeSecret(credentials);
        if (!SendSecret(job, connection, "AUTH PLAIN ****", std::move(command), reply)) {
            LoginRefused(job, host, reply);
        }
    } else if (capabilities.authLogin) {
        WriteLog(job, kLogProgress, "Sending: AUTH LOGIN\n");
        SendCommand(connection, "AUTH LOGIN\r\n");
        if (!ReadReply(job, connection, reply) || !SendSecret(job, connection, "**** (user name)", EncodeBase64(job.smtpUser), reply) ||
            !SendSecret(job, connection, "**** (password)", EncodeBase64(password.Text()), reply)) {
            LoginRefused(job, host, reply);
        }
    } else {
        WriteLog(job, kLogFailure, "Mail server (%s) offers neither AUTH PLAIN nor AUTH LOGIN for the login of user [%s].\n",
                 host.c_str(), job.smtpUser.c_str());
        EndWorker(kWorkerFailed, "login impossible: " + host + " offers neither AUTH PLAIN nor AUTH LOGIN");
    }
    WriteLog(job, kLogProgress, "Logged in as [%s].\n", job.smtpUser.c_str());
    ShowStatus(job, "Logged in as [%s]", job.smtpUser.c_str());
}
