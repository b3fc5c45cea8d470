/*
 * Takes an SMTP conversation from EHLO to the login. OpenSubmission says EHLO, has StartTlsCommand
 * move the connection into TLS when the job asks for STARTTLS, says EHLO again and logs in if the
 * job names a user. Commands go through connection.Current(), so the same steps work before and
 * after StartTls has switched the connection. A failed check ends the worker inside the helper
 * that found it, so later steps can rely on the earlier ones.
 */
#include "formgate/mail/smtp/esmtp_opening.h"

#include <vector>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/text.h"
#include "formgate/mail/smtp/server_connection.h"
#include "formgate/mail/smtp/smtp_capabilities.h"
#include "formgate/mail/smtp/smtp_command.h"
#include "formgate/mail/smtp/smtp_login.h"
#include "formgate/mail/smtp/smtp_reply.h"
#include "formgate/mail/message/worker_exit.h"

namespace {

// The entry says which check failed; it is the failure's cause as well.
[[noreturn]] void Refuse(const MailJob& job, const std::string& entry) {
    // The entry is passed as an argument and not as the format, because it holds host names and
    // settings in which a percent sign must stay plain text.
    WriteLog(job, kLogFailure, "%s\n", entry.c_str());
    EndWorker(kWorkerFailed, entry);
}

// A refusal of the server ends the worker: the entry that says which check failed, then the
// server's own words.
[[noreturn]] void Refused(const MailJob& job, const char* format, const std::string& host, const std::string& reply) {
    // The format must hold exactly one %s, which takes the host.
    WriteLog(job, kLogFailure, format, host.c_str());
    LogServerReply(job, reply);
    EndWorker(kWorkerFailed);
}

// EHLO and the server's extensions; false (with the reply's last line) when it refuses EHLO.
bool SayEhlo(const MailJob& job, SmtpConnection& connection, const std::string& greeting,
             SmtpCapabilities& capabilities, std::string& refusal) {
    WriteLog(job, kLogProgress, "Sending: EHLO %s\n", greeting.c_str());
    SendCommand(connection, "EHLO %s\r\n", greeting.c_str());
    std::vector<std::string> lines;
    if (!ReadReply(job, connection, lines)) {
        // Relies on ReadReply leaving at least one line in the list when it reports a refusal. The
        // line end is cut off because the text goes on into a log entry.
        refusal = std::string(Trim(lines.back(), "\r\n"));
        return false;
    }
    capabilities = ParseEhloReply(lines);
    ShowStatus(job, "EHLO capabilities: %s", ExtensionList(capabilities).c_str());
    return true;
}

// Asks the server to switch to TLS and starts the handshake once it has agreed. A server that does
// not offer STARTTLS ends the worker here; going on without TLS would break what the job requires.
// The capabilities must come from the EHLO just before, and the caller drops them afterwards.
void StartTlsCommand(const MailJob& job, ServerConnection& connection, const std::string& host,
                     const SmtpCapabilities& capabilities) {
    if (!capabilities.startTls) {
        Refuse(job, "Mail server (" + host +
                        ") offers no STARTTLS, which SMTP_Security=starttls requires; nothing was sent.");
    }
    WriteLog(job, kLogProgress, "Sending: STARTTLS\n");
    SendCommand(connection.Current(), "STARTTLS\r\n");
    std::string reply;
    if (!ReadReply(job, connection.Current(), reply)) Refused(job, "Mail server (%s) refused STARTTLS.\n", host, reply);
    // Bytes already waiting were sent before TLS but would be read as if inside it: someone on the
    // way is injecting replies.
    if (connection.Plain().Socket().HasWaitingInput()) {
        Refuse(job, "Mail server (" + host +
                        ") sent more than its reply to STARTTLS (reply injection); connection dropped.");
    }
    StartTls(job, connection, host);
}

}  // namespace

// A user alone is enough, because the login works from the list of extensions that only EHLO
// gives.
bool WantsEsmtp(const MailJob& job) { return job.security != SmtpSecurity::kNone || !job.smtpUser.empty(); }

void RefuseUnknownSecurity(const MailJob& job) {
    if (job.security != SmtpSecurity::kUnknown) return;
    Refuse(job, "SMTP_Security (" + job.securitySetting + ") is none of none, starttls and tls; nothing was sent.");
}

// Runs the handshake on the socket under the plain connection and switches the connection over
// only when the report names no failure. The host passed in is the name the certificate must
// carry, so it has to be the configured one and not the address that was reached.
void StartTls(const MailJob& job, ServerConnection& connection, const std::string& host) {
    tls::HandshakeReport report;
    std::unique_ptr<tls::ClientSession> session =
        tls::StartClientSession(connection.Plain().Socket().Descriptor(), {host, job.caFile, job.tlsContext}, report);
    const tls::PeerCertificate& certificate = report.certificate;
    switch (report.failure) {
        // Only this case leaves the switch. The others need no break because EndWorker does not
        // return; the log entry gets the certificate's details, while the text handed to EndWorker
        // is the short cause.
        case tls::HandshakeFailure::kNone:
            break;
        case tls::HandshakeFailure::kCaFile:
            WriteLog(job, kLogFailure, "CA file (%s) could not be loaded: %s\n", job.caFile.c_str(), report.reason.c_str());
            EndWorker(kWorkerFailed, "the CA file " + job.caFile + " cannot be loaded: " + report.reason);
        case tls::HandshakeFailure::kHandshake:
            WriteLog(job, kLogFailure, "TLS with the mail server (%s) failed: %s\n", host.c_str(), report.reason.c_str());
            EndWorker(kWorkerFailed, "TLS with " + host + " failed: " + report.reason);
        case tls::HandshakeFailure::kUntrusted:
            WriteLog(job, kLogFailure, "Certificate of the mail server (%s) does not verify: %s (subject [%s], issuer [%s]).\n",
                     host.c_str(), report.reason.c_str(), certificate.subject.c_str(), certificate.issuer.c_str());
            EndWorker(kWorkerFailed, "TLS certificate of " + host + " not trusted: " + report.reason);
        case tls::HandshakeFailure::kOtherName:
            WriteLog(job, kLogFailure, "Certificate of the mail server names another host than %s (subject [%s]).\n",
                     host.c_str(), certificate.subject.c_str());
            EndWorker(kWorkerFailed, "TLS certificate name mismatch: it does not name " + host);
    }
    // This must come before any further command: the second EHLO and the login are sent through
    // Current(), and OpenSubmission asks Secure() before it lets the password out.
    connection.UseTls(std::move(session));
    WriteLog(job, kLogProgress, "%s (%s) with %s; certificate of [%s] issued by [%s], valid until %s.\n",
             report.protocol.c_str(), report.cipher.c_str(), host.c_str(), certificate.subject.c_str(),
             certificate.issuer.c_str(), certificate.notAfter.c_str());
    ShowStatus(job, "TLS: %s (%s); certificate subject [%s], issuer [%s], valid until %s, names %s", report.protocol.c_str(),
               report.cipher.c_str(), certificate.subject.c_str(), certificate.issuer.c_str(), certificate.notAfter.c_str(),
               host.c_str());
}

// For implicit TLS the caller must have run StartTls before this; otherwise Secure() is false and
// a login to a server that is not loopback is refused.
void OpenSubmission(const MailJob& job, ServerConnection& connection, const std::string& host,
                    const platform::IpAddress& server, const Password& password, const std::string& greeting) {
    // Implicit TLS without a user needs no extension, so such a job may still fall back to HELO.
    // With STARTTLS or a user, a refused EHLO is final.
    bool extensionsNeeded = job.security == SmtpSecurity::kStartTls || !job.smtpUser.empty();
    SmtpCapabilities capabilities;
    std::string refusal;
    if (!SayEhlo(job, connection.Current(), greeting, capabilities, refusal)) {
        if (extensionsNeeded) {
            Refused(job, "Mail server (%s) refused EHLO, which STARTTLS and the login need.\n", host, refusal);
        }
        WriteLog(job, kLogProgress, "Sending: HELO %s\n", greeting.c_str());
        SendCommand(connection.Current(), "HELO %s\r\n", greeting.c_str());
        ReadReply(job, connection.Current());
        return;
    }
    if (job.security == SmtpSecurity::kStartTls) {
        StartTlsCommand(job, connection, host, capabilities);
        // The first list arrived unprotected and could have been changed on the way, so the login
        // may only choose from what the server says inside TLS.
        capabilities = {};
        if (!SayEhlo(job, connection.Current(), greeting, capabilities, refusal)) {
            Refused(job, "Mail server (%s) refused EHLO inside TLS.\n", host, refusal);
        }
    }
    if (job.smtpUser.empty()) return;
    // Loopback is judged by the address actually connected to, not by the host name, since a name
    // can resolve to anything.
    if (!connection.Secure() && !server.IsLoopback()) {
        Refuse(job, "Login to the mail server (" + host + ") refused: without TLS the password would go out readable; "
                    "set SMTP_Security=starttls or tls.");
    }
    LogIn(job, connection.Current(), capabilities, host, password);
}
