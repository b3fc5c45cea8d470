#include "formgate/mail/smtp/smtp_login.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/text.h"
#include "formgate/base/unique_file.h"
#include "formgate/mail/message/base64.h"
#include "formgate/mail/smtp/smtp_capabilities.h"
#include "formgate/mail/smtp/smtp_command.h"
#include "formgate/mail/smtp/smtp_reply.h"
#include "formgate/mail/message/worker_exit.h"

namespace {

void Wipe(std::string& text) {
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// The one entry of a refused login, with the server's last reply line (535 and its words).
[[noreturn]] void LoginRefused(const MailJob& job, const std::string& host, const std::string& reply) {
    WriteLog(job, kLogFailure, "Mail server (%s) refused the login of user [%s]: %s\n", host.c_str(),
             job.smtpUser.c_str(), reply.c_str());
    EndWorker(kWorkerFailed);
}

// Sends one secret line of a login; the log shows what it is, never the text.
bool SendSecret(const MailJob& job, SmtpConnection& connection, const char* shown, std::string secret,
                std::string& reply) {
    WriteLog(job, kLogProgress, "Sending: %s\n", shown);
    secret += "\r\n";
    SendText(connection, secret);
    Wipe(secret);
    return ReadReply(job, connection, reply) == 1;
}

}  // namespace

Password::~Password() { Wipe(text_); }

Password ReadPasswordFile(const MailJob& job) {
    const char* path = job.smtpPasswordFile.c_str();
    UniqueFile file = OpenFile(job.smtpPasswordFile, "r");
    struct stat status{};
    if (!file || fstat(fileno(file.get()), &status) != 0) {
        WriteLog(job, kLogFailure, "Password file (%s) cannot be read: %s\n", path, std::strerror(errno));
        EndWorker(kWorkerFailed);
    }
    if ((status.st_mode & S_IROTH) != 0) {
        WriteLog(job, kLogFailure, "Password file (%s) may be read by others (mode %03o); not used: chmod o-r it.\n",
                 path, static_cast<unsigned>(status.st_mode & 0777));
        EndWorker(kWorkerFailed);
    }
    std::string line;
    ReadLinePiece(file.get(), kMaxPassword, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return Password(std::move(line));
}

void LogIn(const MailJob& job, SmtpConnection& connection, const SmtpCapabilities& capabilities,
           const std::string& host, const Password& password) {
    std::string reply;
    if (capabilities.authPlain) {
        std::string credentials = '\0' + job.smtpUser + '\0' + password.Text();
        std::string command = "AUTH PLAIN " + EncodeBase64(credentials);
        Wipe(credentials);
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
        EndWorker(kWorkerFailed);
    }
    WriteLog(job, kLogProgress, "Logged in as [%s].\n", job.smtpUser.c_str());
    ShowStatus(job, "Logged in as [%s]", job.smtpUser.c_str());
}
