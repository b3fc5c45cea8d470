// The hand-off to the local mail system (Sendmail): the program is started directly, never
// through a shell, as `PROGRAM -i -f SENDER -- RECIPIENT...`, and reads the message on its
// standard input as plain lines ending in LF (the wire form's CR LF and dot-stuffing undone).
// Exit status 0 means the mail system has taken the message; anything else is a failure to retry.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "formgate/mail/delivery/delivery_route.h"
#include "formgate/mail/message/wire_output.h"

struct MailJob;
struct SpoolEnvelope;
class StoredContent;

// The seconds the program may take before it is stopped and the hand-off counts as failed.
inline constexpr int kSendmailLimitSeconds = 60;

// Converts the content and runs the program. True when it exited 0; else false with what happened
// in `error`. Once `abandon` (when given) is set, a program still running is stopped.
bool HandOffToSendmail(const MailJob& job, const std::string& program, const SpoolEnvelope& envelope,
                       const StoredContent& content, std::string& error,
                       const std::atomic<bool>* abandon = nullptr);

// The route through the program, one run per message.
class SendmailRoute final : public DeliveryRoute {
public:
    explicit SendmailRoute(std::string program, const std::atomic<bool>* abandon = nullptr)
        : program_(std::move(program)), abandon_(abandon) {}
    RouteResult Deliver(MailJob& job, const SpoolEnvelope& envelope, const StoredContent& content) override {
        RouteResult result;
        result.delivered = HandOffToSendmail(job, program_, envelope, content, result.error, abandon_);
        result.abandoned = !result.delivered && abandon_ != nullptr && abandon_->load();
        return result;
    }

private:
    std::string program_;
    const std::atomic<bool>* abandon_;
};

// Wire form to plain lines, into a file: CR LF becomes LF, the extra dot at a line's start is
// taken away, whatever pieces the wire form comes in.
class PlainLineOutput final : public WireOutput {
public:
    explicit PlainLineOutput(std::FILE* plain) : plain_(plain) {}
    void Send(std::string_view bytes) override;

private:
    std::FILE* plain_;
    bool atLineStart_ = true;
};
