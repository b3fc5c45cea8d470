/*
 * Delivers one spooled message in an SMTP conversation of its own. Deliver wraps envelope and
 * content as an OutgoingMessage, runs Converse through RunMailWorker, and SmtpResult turns the
 * exit code and the report filled in on the way into a RouteResult.
 */
#include "formgate/mail/delivery/smtp_route.h"

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/delivery/send_with_worker.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/delivery/stored_content.h"
#include "formgate/mail/message/worker_exit.h"
#include "formgate/mail/smtp/smtp_connection.h"

namespace {

// What the log and `formgatectl queue list` say about a failed attempt: the one place that words
// the cause the conversation reports.
std::string FailureText(int code, const DeliveryReport& report, std::chrono::seconds limit) {
    // The most specific cause wins: a worker stopped at the limit after the report got a reply is
    // described by that reply, not by the timeout.
    if (!report.cause.empty()) return report.cause;
    if (!report.reply.empty()) return "the server replied: " + report.reply;
    if (code == kWorkerStopped) return "no answer within " + std::to_string(limit.count()) + " s";
    return "the mail server could not be reached or ended the conversation (see the log)";
}

}  // namespace

RouteResult SmtpResult(int code, const DeliveryReport& report, std::chrono::seconds limit) {
    RouteResult result;
    result.delivered = code == kWorkerSent;
    result.permanent = !result.delivered && report.permanent;
    result.deferred = report.deferred;
    if (!result.delivered) {
        result.error = FailureText(code, report, limit);
    } else {
        result.reply = report.reply;
        // A delivered message can carry an error text too: with three recipients and one deferred,
        // `delivered` is true and `deferred` holds the one. Callers must test `delivered`, not
        // whether `error` is empty.
        if (!result.deferred.empty()) result.error = "some recipients were refused for now";
    }
    return result;
}

OutgoingMessage StoredMessage(const MailJob& job, const SpoolEnvelope& envelope, const StoredContent& content) {
    // The callbacks capture by reference, so job, envelope and content must outlive the returned
    // message.
    return {envelope.sender,
            [&job, &envelope](SmtpConnection& connection, std::vector<std::string>& deferred) {
                return SendRecipientList(job, envelope.recipients, connection, &deferred);
            },
            [&job, &content](SmtpConnection& connection) {
                if (content.SendTo(connection)) return;
                WriteLog(job, kLogFailure, "The spooled message cannot be read; it was not ended, so nothing of it is kept.\n");
                EndWorker(kWorkerFailed);
            }};
}

RouteResult SmtpRoute::Deliver(MailJob& job, const SpoolEnvelope& envelope, const StoredContent& content) {
    // Written on the worker thread and read here without a lock, which works because RunMailWorker
    // returns after the worker has ended or been joined.
    DeliveryReport report;
    OutgoingMessage message = StoredMessage(job, envelope, content);
    // Set before the worker starts, since the conversation reads the job on the other thread.
    job.connectTimeLimit = kSendConnectLimitSeconds;
    int code = RunMailWorker(job, kSendLimitSeconds, timing_, [&](platform::StopSignal& stop) {
        return Converse(job, message, stop, timing_, report);
    });
    return SmtpResult(code, report, WorkerWait(kSendLimitSeconds, timing_));
}
