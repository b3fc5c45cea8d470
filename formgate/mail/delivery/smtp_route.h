// The SMTP route of one message: its own conversation from the connect to QUIT on a worker thread,
// under the send's time limits (formgate's first attempt of a spooled message, queue run).
#pragma once

#include <chrono>

#include "formgate/mail/delivery/delivery_route.h"
#include "formgate/mail/smtp/mail_timing.h"
#include "formgate/mail/smtp/smtp_session.h"

class SmtpRoute final : public DeliveryRoute {
public:
    explicit SmtpRoute(const MailTiming& timing = {}) : timing_(timing) {}
    RouteResult Deliver(MailJob& job, const SpoolEnvelope& envelope, const StoredContent& content) override;

private:
    MailTiming timing_;
};

// What a conversation's exit code and report say, as a route's result; `limit` is the worker's
// wait, named when it ran out.
RouteResult SmtpResult(int code, const DeliveryReport& report, std::chrono::seconds limit);

// The conversation's view of a spooled message: the envelope's sender and recipients (those
// refused for now go to the report's list) and the content; a content that cannot be read ends
// the worker before the end of data, so nothing cut is ever taken.
OutgoingMessage StoredMessage(const MailJob& job, const SpoolEnvelope& envelope, const StoredContent& content);
