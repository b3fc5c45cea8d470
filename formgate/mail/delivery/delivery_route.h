// One way a spooled message leaves: a new SMTP conversation for the message (formgate's first
// attempt and queue run, smtp_route.h), an SMTP connection kept open from message to message
// (queue serve, reused_smtp_route.h) or the Sendmail program (sendmail_handoff.h). A route says
// what one attempt brought; spool_delivery.h decides what becomes of the message.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct MailJob;
struct SpoolEnvelope;
class StoredContent;

struct RouteResult {
    bool delivered = false;  // taken, for every recipient but the deferred ones
    bool permanent = false;  // refused for good (a 5xx reply to the message itself)
    std::string error;       // what failed, in words for the log and the state file
    std::string reply;       // the server's reply that took the message, "" when there was none
    std::vector<std::string> deferred;  // after a delivery, the recipients refused for now
    bool abandoned = false;  // stopped unfinished because the service is stopping: no attempt counts
};

class DeliveryRoute {
public:
    virtual ~DeliveryRoute() = default;
    virtual RouteResult Deliver(MailJob& job, const SpoolEnvelope& envelope, const StoredContent& content) = 0;

    // A route that keeps a connection open between messages: whether one is open, since when it
    // has had nothing to do, and its close (QUIT) when it is no longer wanted.
    virtual bool Connected() const { return false; }
    virtual std::chrono::steady_clock::time_point IdleSince() const { return {}; }
    virtual void Close(const MailJob&) {}
};
