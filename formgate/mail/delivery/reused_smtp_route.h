// The SMTP route of a lane of queue serve: one connection kept open from message to message, with
// RSET before each further message (a connection the server has closed meanwhile is replaced at
// once, before anything is sent on it). A new connection comes after QueueReuseMessages messages,
// after any failure and once the lane has closed an idle one (kQueueIdleSeconds). Each message's
// conversation runs on a worker thread under the send's time limit and is abandoned, the
// message kept, within a tenth of a second once the service must stop.
#pragma once

#include <atomic>
#include <memory>

#include "formgate/mail/delivery/delivery_route.h"
#include "formgate/mail/smtp/mail_timing.h"

// A connection that has carried nothing for this long is closed.
inline constexpr int kQueueIdleSeconds = 30;

class ReusedSmtpRoute final : public DeliveryRoute {
public:
    ReusedSmtpRoute(int reuseLimit, const std::atomic<bool>& abandon, const MailTiming& timing = {});
    ~ReusedSmtpRoute() override;

    RouteResult Deliver(MailJob& job, const SpoolEnvelope& envelope, const StoredContent& content) override;
    bool Connected() const override;
    std::chrono::steady_clock::time_point IdleSince() const override { return idleSince_; }
    // QUIT (unless the service is abandoning its work) and the connection closed.
    void Close(const MailJob& job) override;

private:
    struct Session;
    int reuseLimit_;
    const std::atomic<bool>& abandon_;
    MailTiming timing_;
    std::unique_ptr<Session> session_;
    std::chrono::steady_clock::time_point idleSince_;
};
