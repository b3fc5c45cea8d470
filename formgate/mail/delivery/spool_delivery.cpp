#include "formgate/mail/delivery/spool_delivery.h"

#include <algorithm>
#include <array>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/delivery/send_with_worker.h"
#include "formgate/mail/delivery/sendmail_handoff.h"
#include "formgate/mail/smtp/smtp_connection.h"
#include "formgate/mail/smtp/smtp_session.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/message/worker_exit.h"
#include "formgate/request/settings.h"

namespace {

constexpr std::array<int, 5> kRetryMinutes = {1, 5, 15, 30, 60};

// The content goes out as it was stored: it is already in wire form.
void SendStoredContent(std::FILE* content, SmtpConnection& connection) {
    char block[8192];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, content)) > 0;) {
        connection.Send(std::string_view(block, got));
    }
}

// What the log and `formgatectl queue list` say about a failed attempt.
std::string FailureText(int code, const DeliveryReport& report) {
    if (!report.reply.empty()) return "the server replied: " + report.reply;
    if (code == kWorkerStopped) return "the mail server did not answer in time";
    return "the mail server could not be reached or ended the conversation (see the log)";
}

struct Attempt {
    bool delivered = false;
    bool permanent = false;
    std::string error;
    std::vector<std::string> deferred;  // after a delivery, the recipients still to be served
};

Attempt TrySmtp(MailJob& job, const SpoolEnvelope& envelope, std::FILE* content, const MailTiming& timing) {
    DeliveryReport report;
    OutgoingMessage message{envelope.sender,
                            [&](SmtpConnection& connection, std::vector<std::string>& deferred) {
                                return SendRecipientList(job, envelope.recipients, connection, &deferred);
                            },
                            [&](SmtpConnection& connection) { SendStoredContent(content, connection); }};
    job.connectTimeLimit = kSendConnectLimitSeconds;
    int code = RunMailWorker(job, kSendLimitSeconds, timing, [&](platform::StopSignal& stop) {
        return Converse(job, message, stop, timing, report);
    });
    Attempt attempt;
    attempt.delivered = code == kWorkerSent;
    attempt.permanent = !attempt.delivered && report.permanent;
    attempt.deferred = report.deferred;
    if (attempt.delivered) {
        if (!attempt.deferred.empty()) attempt.error = "some recipients were refused for now";
    } else {
        attempt.error = FailureText(code, report);
    }
    return attempt;
}

}  // namespace

bool SpoolAttemptDue(const SpoolState& state, std::time_t now) {
    if (state.attempts <= 0) return true;
    int step = std::min<int>(state.attempts, kRetryMinutes.size()) - 1;
    return now >= state.lastAttempt + kRetryMinutes[step] * 60;
}

bool SpoolExpired(const Settings& settings, std::time_t created, std::time_t now) {
    return now - created >= static_cast<std::time_t>(settings.spoolExpireHours) * 3600;
}

void ExpireSpooled(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                   const std::string& lastError) {
    std::string reason = "expired after " + std::to_string(settings.spoolExpireHours) + " hours; last error: " +
                         (lastError.empty() ? "none" : lastError);
    spool.MoveToFailed(id, reason);
    WriteLog(job, kLogFailure, "Spooled mail %s %s, moved to failed/.\n", id.c_str(), reason.c_str());
}

SpoolOutcome AttemptSpooled(MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                            const MailTiming& timing) {
    SpoolEnvelope envelope;
    UniqueFile content = spool.Open(id, envelope);
    Attempt attempt;
    if (!content) {
        attempt.error = "the spooled file cannot be read";
    } else if (!settings.sendmail.empty()) {
        attempt.delivered = HandOffToSendmail(job, settings.sendmail, envelope, content.get(), attempt.error);
    } else {
        attempt = TrySmtp(job, envelope, content.get(), timing);
    }
    content.reset();

    if (attempt.delivered && attempt.deferred.empty()) {
        spool.Remove(id);
        WriteLog(job, kLogProgress, "Spooled mail %s delivered.\n", id.c_str());
        return SpoolOutcome::kDelivered;
    }
    if (attempt.permanent) {
        spool.MoveToFailed(id, attempt.error);
        WriteLog(job, kLogFailure, "Spooled mail %s refused, moved to failed/: %s\n", id.c_str(), attempt.error.c_str());
        return SpoolOutcome::kFailed;
    }
    SpoolState state = spool.State(id);
    state.attempts += 1;
    state.lastError = attempt.error;
    if (SpoolExpired(settings, Spool::CreatedAt(id), std::time(nullptr))) {
        ExpireSpooled(job, settings, spool, id, attempt.error);
        return SpoolOutcome::kFailed;
    }
    spool.WriteState(id, state);
    if (attempt.delivered) {
        std::string error = spool.ReplaceRecipients(id, attempt.deferred);
        if (!error.empty()) WriteLog(job, kLogFailure, "Spooled mail %s: %s\n", id.c_str(), error.c_str());
    }
    WriteLog(job, kLogFailure, "Spooled mail %s kept for a later attempt (%d so far): %s\n", id.c_str(),
             state.attempts, attempt.error.c_str());
    return SpoolOutcome::kKept;
}
