// One delivery attempt of a spooled message and what becomes of it: delivered, it is removed;
// refused for good (a 5xx reply to MAIL, DATA, the end of data or every RCPT) it moves to failed/
// with the reply as its reason; otherwise it stays, its attempt counted, until SpoolExpireHours
// have passed, then it moves to failed/ too. Retries wait 1, 5, 15 and 30 minutes, then an hour.
// The route is the Sendmail program when one is set, else SMTP; the caller holds the lock.
#pragma once

#include <ctime>
#include <string>

#include "formgate/mail/smtp/mail_timing.h"

struct MailJob;
struct Settings;
struct SpoolState;
class Spool;

enum class SpoolOutcome { kDelivered, kKept, kFailed };

SpoolOutcome AttemptSpooled(MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                            const MailTiming& timing = {});

// Moves a waiting message that has expired to failed/, naming the last error in its reason.
void ExpireSpooled(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                   const std::string& lastError);

// Whether a message with this state may be tried at `now`.
bool SpoolAttemptDue(const SpoolState& state, std::time_t now);

// Whether a message spooled at `created` has waited longer than the settings allow.
bool SpoolExpired(const Settings& settings, std::time_t created, std::time_t now);
