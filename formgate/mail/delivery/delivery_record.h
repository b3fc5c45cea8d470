// The submission store's side of delivery: what became of a stored submission's mail, noted by
// its Message-ID whenever the queue (formgatectl queue run and retry, and any service delivering
// the spool) delivers a spooled message or gives it up. Without Store nothing is noted. A store
// that cannot be written is logged and opened again for the next note; the mail has gone its way
// regardless, so a delivery never fails for its note.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "formgate/mail/delivery/spool_delivery.h"
#include "formgate/store/submission.h"

class Spool;
class SubmissionStore;
struct MailJob;
struct Settings;

class DeliveryRecorder {
public:
    DeliveryRecorder(const MailJob& job, const Settings& settings);
    ~DeliveryRecorder();
    DeliveryRecorder(const DeliveryRecorder&) = delete;
    DeliveryRecorder& operator=(const DeliveryRecorder&) = delete;

    // Sets the state of the stored submissions whose mail has this Message-ID (none: nothing).
    void Record(const std::string& messageId, DeliveryState state);

private:
    const MailJob& job_;
    const Settings& settings_;
    std::unique_ptr<SubmissionStore> store_;  // opened on the first note
};

// The Message-ID of a waiting message in the spool, from its content's header; "" when it has none.
std::string SpooledMessageId(const Spool& spool, const std::string& id);

// Notes a delivered (sent) or failed message under the Message-ID it had; one kept waits.
void NoteOutcome(DeliveryRecorder& recorder, const std::string& messageId, SpoolOutcome outcome);

// A runner's turn at a waiting entry (TakeSpoolTurn) with the note of what became of its mail,
// for queue run and each lane of queue serve.
SpoolTurn TakeNotedTurn(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                        const std::function<SpoolOutcome()>& attempt, DeliveryRecorder& recorder);
