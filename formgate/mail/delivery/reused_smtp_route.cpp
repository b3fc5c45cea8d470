#include "formgate/mail/delivery/reused_smtp_route.h"

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/delivery/send_with_worker.h"
#include "formgate/mail/delivery/smtp_route.h"
#include "formgate/mail/message/worker_exit.h"
#include "formgate/mail/smtp/server_connection.h"
#include "formgate/mail/smtp/smtp_session.h"
#include "platform/stop_signal.h"

namespace {

// QUIT gets this much of the worker's time (about 2.5 s).
constexpr int kQuitLimitSeconds = 1;

}  // namespace

// The stop signal outlives each message's worker and the connections it carries; once a stop
// has been requested the session is done with.
struct ReusedSmtpRoute::Session {
    platform::StopSignal stop;
    std::unique_ptr<ServerConnection> server;
    int messages = 0;
};

ReusedSmtpRoute::ReusedSmtpRoute(int reuseLimit, const std::atomic<bool>& abandon, const MailTiming& timing)
    : reuseLimit_(reuseLimit), abandon_(abandon), timing_(timing) {}

ReusedSmtpRoute::~ReusedSmtpRoute() = default;

bool ReusedSmtpRoute::Connected() const { return session_ && session_->server; }

namespace {

// Whether the connection can carry the next message: nothing arrived on it meanwhile (a server
// that has closed it, or said more than it was asked) and it answers RSET.
bool Reusable(const MailJob& job, ServerConnection& server) {
    if (server.Plain().Socket().HasWaitingInput()) return false;
    try {
        return ResetTransaction(job, server.Current());
    } catch (const WorkerExit& exit) {
        if (exit.code == kWorkerStopped) throw;
        return false;
    }
}

}  // namespace

RouteResult ReusedSmtpRoute::Deliver(MailJob& job, const SpoolEnvelope& envelope, const StoredContent& content) {
    if (Connected() && session_->messages >= reuseLimit_) Close(job);
    if (!session_) session_ = std::make_unique<Session>();
    Session& session = *session_;
    DeliveryReport report;
    OutgoingMessage message = StoredMessage(job, envelope, content);
    job.connectTimeLimit = kSendConnectLimitSeconds;
    int code = RunMailWorker(job, kSendLimitSeconds, timing_, session.stop, abandon_, [&] {
        bool pastOpening = false;
        try {
            if (session.server && !Reusable(job, *session.server)) {
                WriteLog(job, kLogProgress, "The kept connection is no longer usable; opening a new one.\n");
                session.server.reset();
            }
            if (!session.server) {
                session.server = std::make_unique<ServerConnection>(session.stop, timing_.replyIdleStep);
                session.messages = 0;
                ConnectToServer(job, *session.server, timing_.connectPollStep);
            }
            pastOpening = true;
            return SendTransaction(job, message, session.server->Current(), report);
        } catch (const WorkerExit& exit) {
            NoteFailure(session.server->Current(), exit, pastOpening, report);
            return exit.code;
        }
    });
    if (code == kWorkerSent) {
        ++session.messages;
        idleSince_ = std::chrono::steady_clock::now();
    } else {
        // Whatever failed, the next message gets a connection of its own; this one is shut
        // down at once, without a word more to a server that may not be reading.
        session.stop.Request();
        session_.reset();
    }
    RouteResult result = SmtpResult(code, report, WorkerWait(kSendLimitSeconds, timing_));
    if (code == kWorkerStopped && abandon_.load()) {
        result.abandoned = true;
        result.error = "the service stopped during the attempt";
    }
    return result;
}

void ReusedSmtpRoute::Close(const MailJob& job) {
    if (!Connected()) {
        session_.reset();
        return;
    }
    Session& session = *session_;
    if (!abandon_.load()) {
        RunMailWorker(job, kQuitLimitSeconds, timing_, session.stop, abandon_, [&] {
            EndConversation(job, *session.server);
            return kWorkerSent;
        });
    }
    session.stop.Request();
    session_.reset();
}
