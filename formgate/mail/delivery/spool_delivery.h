// One delivery attempt of a spooled message and what becomes of it: delivered, it is removed;
// refused for good (a 5xx reply to MAIL, DATA, the end of data or every RCPT) it moves to failed/
// with the reply as its reason; damaged (spool.h) it moves there at once; otherwise it stays, its
// attempt counted, until SpoolExpireHours have passed, then it moves to failed/ too. Retries wait
// 1, 5, 15 and 30 minutes, then an hour. A mail's move to failed/ spools the notice of
// failure_notice.h. A message spooled to be signed at delivery is signed here first. The caller
// holds the lock and chooses the route. The back-off, the expiry, the move to failed/ on expiry and
// a runner's turn serve every kind of entry; a webhook's attempt is in
// formgate/webhook/webhook_spool.h, and DeliverSpoolEntry (formgate/webhook/spool_entry_delivery.h)
// chooses between the two.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/smtp/mail_timing.h"

struct MailJob;
struct Settings;
class DeliveryRoute;
class DeliverySigner;

enum class SpoolOutcome { kDelivered, kKept, kFailed };

SpoolOutcome AttemptSpooled(MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                            DeliveryRoute& route, DeliverySigner& signer);

// A runner's turn at one waiting entry: under its lock, an expired one moves to failed/ and a due
// one is given to `attempt`; kBusy when another runner holds the lock, kGone when the entry no
// longer waits (delivered or moved by another), kNotDue when its back-off has not passed.
enum class SpoolTurn { kDelivered, kKept, kFailed, kNotDue, kBusy, kGone };
SpoolTurn TakeSpoolTurn(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                        const std::function<SpoolOutcome()>& attempt);

// The route of a single run: the Sendmail program when one is set, else its own SMTP conversation.
std::unique_ptr<DeliveryRoute> SingleRunRoute(const Settings& settings, const MailTiming& timing = {});

// Moves a waiting entry that has expired to failed/, naming the last error in its reason.
void ExpireSpooled(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                   const std::string& lastError);

// Whether a message with this state may be tried at `now`.
bool SpoolAttemptDue(const SpoolState& state, std::time_t now);

// When a message with this state may be tried next (now or before: at once).
std::time_t SpoolAttemptTime(const SpoolState& state);

// Whether a message spooled at `created` has waited longer than the settings allow.
bool SpoolExpired(const Settings& settings, std::time_t created, std::time_t now);
