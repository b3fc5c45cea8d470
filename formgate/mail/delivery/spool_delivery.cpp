/*
 * Runs a turn at a spooled entry and files what came of it: removed, kept with its attempt
 * counted, or moved to failed/. TakeSpoolTurn takes the lock, settles expiry and back-off, and
 * then calls the attempt it was given; for a mail, AttemptSpooled opens the file, signs the
 * content if asked, gives it to the route and sorts the result. Expiry, refusal and damage all end
 * in FailSpooled, which moves, logs and gives notice. Nothing is remembered here between turns:
 * the count, last error and last time are read back from the spool, so they must be read and
 * written under the entry's lock.
 */
#include "formgate/mail/delivery/spool_delivery.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/delivery/delivery_route.h"
#include "formgate/mail/delivery/delivery_signer.h"
#include "formgate/mail/delivery/failure_notice.h"
#include "formgate/mail/delivery/sendmail_handoff.h"
#include "formgate/mail/delivery/smtp_route.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/delivery/stored_content.h"
#include "formgate/request/settings.h"
#include "platform/durable_file.h"

namespace {

constexpr std::array<int, 5> kRetryMinutes = {1, 5, 15, 30, 60};

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ",") + word;
    return text;
}

// Moves the entry to failed/ and says so: "WHAT, moved to failed/: REASON", or with no WHAT
// "REASON, moved to failed/." (an expiry's reason says it all).
void FailSpooled(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                 const SpoolEnvelope& envelope, const std::string& reason, const char* what) {
    spool.MoveToFailed(id, reason);
    bool mail = envelope.kind == SpoolKind::kMail;
    // Gives "mail ID to A,B" or "webhook ID"; a webhook has no recipients to list.
    std::string entry = std::string(mail ? "mail " : "webhook ") + id + (mail ? " to " + Joined(envelope.recipients) : "");
    if (what == nullptr) {
        WriteLog(job, kLogFailure, "Spooled %s %s, moved to failed/.\n", entry.c_str(), reason.c_str());
    } else {
        WriteLog(job, kLogFailure, "Spooled %s %s, moved to failed/: %s\n", entry.c_str(), what, reason.c_str());
    }
    // Only a mail has a sender who could be told. The envelope is the caller's copy, so this does
    // not depend on the file still being in new/.
    if (mail) SpoolFailureNotice(job, settings, spool, id, envelope, reason);
}

// Signs the content when the message asks for it; false (with the reason in the result) when it
// cannot be signed, and `damaged` when that is the file's fault.
bool SignIfAsked(const SpoolEnvelope& envelope, StoredContent& content, DeliverySigner& signer, RouteResult& result,
                 bool& damaged) {
    if (!envelope.signAtDelivery) return true;
    const DkimSigner* dkim = nullptr;
    std::string error;
    // A signer that cannot be had is no fault of the file: `damaged` stays false, so
    // AttemptSpooled does not give the entry up as damaged.
    if (!signer.Get(dkim, error)) {
        result.error = "it cannot be signed: " + error;
        return false;
    }
    if (dkim == nullptr) return true;  // the settings ask for no signature any more
    StoredContent::Signing signing = content.Sign(*dkim, error);
    damaged = signing == StoredContent::Signing::kDamaged;
    // The prefix is left out for damage because AttemptSpooled puts its own in front, giving
    // "damaged: the stored message has no end of its header".
    if (signing != StoredContent::Signing::kSigned) result.error = (damaged ? "" : "it cannot be signed: ") + error;
    return signing == StoredContent::Signing::kSigned;
}

}  // namespace

bool SpoolAttemptDue(const SpoolState& state, std::time_t now) { return now >= SpoolAttemptTime(state); }

std::time_t SpoolAttemptTime(const SpoolState& state) {
    // Without a counted attempt the time is 0, which lies before any present time, so the entry is
    // due at once.
    if (state.attempts <= 0) return 0;
    // The count is capped at the table's size, so the last wait repeats: 2 attempts give step 1
    // and 5 minutes (300 s), 9 attempts give min(9, 5) - 1 = 4 and 60 minutes.
    int step = std::min<int>(state.attempts, kRetryMinutes.size()) - 1;
    return state.lastAttempt + kRetryMinutes[step] * 60;
}

bool SpoolExpired(const Settings& settings, std::time_t created, std::time_t now) {
    // The limit itself counts as expired: with 48 hours an entry expires once its age reaches
    // 172800 s. With 0 hours it is expired from the moment it is spooled.
    return now - created >= static_cast<std::time_t>(settings.spoolExpireHours) * 3600;
}

std::unique_ptr<DeliveryRoute> SingleRunRoute(const Settings& settings, const MailTiming& timing) {
    if (!settings.sendmail.empty()) return std::make_unique<SendmailRoute>(settings.sendmail);
    return std::make_unique<SmtpRoute>(timing);
}

SpoolTurn TakeSpoolTurn(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                        const std::function<SpoolOutcome()>& attempt) {
    platform::FileInUse lock;
    // Lock fails alike for an entry held elsewhere and one that is gone, so IsWaiting tells the
    // two apart.
    if (!spool.Lock(id, lock)) return spool.IsWaiting(id) ? SpoolTurn::kBusy : SpoolTurn::kGone;
    // Read only once the lock is held; read earlier, it could miss an attempt another runner has
    // just counted.
    SpoolState state = spool.State(id);
    std::time_t now = std::time(nullptr);
    // Asked before the back-off, so an entry that expires during a long wait is failed on this
    // turn and not first tried again.
    if (SpoolExpired(settings, Spool::CreatedAt(id), now)) {
        ExpireSpooled(job, settings, spool, id, state.lastError);
        return SpoolTurn::kFailed;
    }
    if (!SpoolAttemptDue(state, now)) return SpoolTurn::kNotDue;
    // Indexed by the value of SpoolOutcome, so the order here must follow the order of that enum's
    // declaration.
    static constexpr SpoolTurn kTurns[] = {SpoolTurn::kDelivered, SpoolTurn::kKept, SpoolTurn::kFailed};
    return kTurns[static_cast<int>(attempt())];
}

void ExpireSpooled(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                   const std::string& lastError) {
    std::string reason = "expired after " + std::to_string(settings.spoolExpireHours) + " hours; last error: " +
                         (lastError.empty() ? "none" : lastError);
    // The envelope is wanted only for the log line and the notice, so a file that cannot be opened
    // does not stop the expiry. The handle Open returns is closed at the end of that statement,
    // before the move.
    SpoolEnvelope envelope;
    spool.Open(id, envelope);
    FailSpooled(job, settings, spool, id, envelope, reason, nullptr);
}

SpoolOutcome AttemptSpooled(MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                            DeliveryRoute& route, DeliverySigner& signer) {
    // The steady clock keeps the measured time right when the system clock is set during the
    // attempt.
    auto started = std::chrono::steady_clock::now();
    SpoolEnvelope envelope;
    std::string damage;
    UniqueFile file = spool.Open(id, envelope, &damage);
    RouteResult result;
    // A null file with a text in `damage` is a damaged entry; a null file without one could not be
    // read, and is not failed as damaged.
    bool damaged = !file && !damage.empty();
    if (!file) {
        result.error = damaged ? damage : "the spooled file cannot be read";
    } else {
        StoredContent content(file.get());
        // The route is called only after signing succeeded, so a signer's failure cannot let the
        // message out unsigned.
        if (SignIfAsked(envelope, content, signer, result, damaged)) result = route.Deliver(job, envelope, content);
    }
    // Closed before the branches below move, remove or rewrite the entry; some systems can refuse
    // to rename or delete an open file.
    file.reset();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (damaged) {
        FailSpooled(job, settings, spool, id, envelope, "damaged: " + result.error, "is damaged");
        return SpoolOutcome::kFailed;
    }
    // A delivery that still has deferred recipients is not finished, so the entry must not be
    // removed here.
    if (result.delivered && result.deferred.empty()) {
        spool.Remove(id);
        WriteLog(job, kLogProgress, "Spooled mail %s delivered to %s in %.3f s: %s\n", id.c_str(),
                 Joined(envelope.recipients).c_str(), seconds, result.reply.empty() ? "taken" : result.reply.c_str());
        return SpoolOutcome::kDelivered;
    }
    if (result.permanent) {
        FailSpooled(job, settings, spool, id, envelope, result.error, "refused");
        return SpoolOutcome::kFailed;
    }
    if (result.abandoned) {
        // Not the server's doing: the next runner tries it at once, as if nothing had happened.
        WriteLog(job, kLogFailure, "Spooled mail %s to %s left waiting: %s\n", id.c_str(),
                 Joined(envelope.recipients).c_str(), result.error.c_str());
        return SpoolOutcome::kKept;
    }
    SpoolState state = spool.State(id);
    state.attempts += 1;
    state.lastError = result.error;
    // The attempt takes time and may itself have crossed the limit, so the clock is read again.
    // The reason then names this attempt's error, not the older one in the state.
    if (SpoolExpired(settings, Spool::CreatedAt(id), std::time(nullptr))) {
        ExpireSpooled(job, settings, spool, id, result.error);
        return SpoolOutcome::kFailed;
    }
    spool.WriteState(id, state);
    if (result.delivered) {
        // Keeps the next attempt from sending a second copy to those who have the mail: of A, B
        // and C with only B deferred, B alone stays in the envelope.
        std::string error = spool.ReplaceRecipients(id, result.deferred);
        if (!error.empty()) WriteLog(job, kLogFailure, "Spooled mail %s: %s\n", id.c_str(), error.c_str());
    }
    WriteLog(job, kLogFailure, "Spooled mail %s to %s kept for a later attempt (%d so far): %s; the attempt took %.3f s\n",
             id.c_str(), Joined(envelope.recipients).c_str(), state.attempts, result.error.c_str(), seconds);
    return SpoolOutcome::kKept;
}
