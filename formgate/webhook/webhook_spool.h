// Webhook posts as entries of the spool, with the mail's back-off and expiry: an entry holds one
// URL, the path of the secret file that signs it (read at each attempt, so the post is signed
// with the time it is made) and the body as it is posted. An attempt's answer decides
// (webhook_verdict.h): delivered, the entry is removed; refused for good, it moves to failed/
// with the status and the first bytes of the answer as its reason; otherwise it stays, its
// attempt counted, until SpoolExpireHours have passed. The caller of an attempt holds the lock.
#pragma once

#include <string>

#include "formgate/mail/delivery/spool_delivery.h"

namespace platform {
class FileInUse;
}
struct MailJob;
struct Settings;

// Stores the post durably, locked by `lock` when one is given (for an attempt at once); false with
// the reason when the spool refuses.
bool SpoolWebhook(const Spool& spool, const std::string& url, const std::string& secretFile, const std::string& body,
                  platform::FileInUse* lock, std::string& id, std::string& error);

SpoolOutcome AttemptSpooledWebhook(const MailJob& job, const Settings& settings, const Spool& spool,
                                   const std::string& id);
