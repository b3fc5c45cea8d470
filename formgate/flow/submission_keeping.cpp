/*
 * Wraps the send step so that a record exists before the mail leaves and its state follows the
 * outcome. SendFormMail calls back with the message id, the callback adds a pending record, and
 * the id it gets is used afterwards to mark that record. Failures before the mail leaves refuse
 * the request; later ones are only logged.
 */
#include "formgate/flow/submission_keeping.h"

#include <ctime>
#include <optional>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "formgate/flow/run_store.h"
#include "formgate/flow/submission_record.h"
#include "formgate/mail/delivery/send_form_mail.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"

namespace {

DeliveryState StateAfter(SendResult result) {
    switch (result) {
        case SendResult::kSent: return DeliveryState::kSent;
        case SendResult::kSpooled: return DeliveryState::kSpooled;
        // Any result that is neither sent nor spooled, kNotSent and kDisabled included, is
        // recorded as failed.
        default: return DeliveryState::kFailed;
    }
}

void Note(RunStore& store, std::int64_t id, DeliveryState state) {
    try {
        // Open rather than Get, since Get would answer with a refusal although the send step is
        // already over.
        store.Open().SetState(id, state);
    } catch (const StoreError& error) {
        store.LogLate(("note the submission as " + std::string(StateName(state))).c_str(), error);
    }
}

}  // namespace

SendResult SendAndKeep(const CgiRequest& request, const Settings& settings, MailJob& job, RunStore& store) {
    if (!StoreConfigured(settings)) return SendFormMail(request, settings, job);
    // Stays empty until Add succeeds, so a refusal from inside the callback leaves no record to
    // mark.
    std::optional<std::int64_t> id;
    auto keep = [&](const std::string& messageId) {
        SubmissionStore& opened = store.Get();
        try {
            id = opened.Add(SubmissionOf(request, messageId, DeliveryState::kPending, std::time(nullptr)));
        } catch (const StoreError& error) {
            store.Refuse(error);
        }
        WriteLog(job, kLogProgress, "Submission %lld kept in the store.\n", static_cast<long long>(*id));
    };
    SendResult result = SendResult::kNotSent;
    try {
        result = SendFormMail(request, settings, job, {}, keep);
    } catch (const RequestEnd& end) {
        // Only an end with a failure message is a failed send. It is thrown on because the driver
        // writes the answer from it.
        if (id && end.failureMessage) Note(store, *id, DeliveryState::kFailed);
        throw;
    }
    if (id) Note(store, *id, StateAfter(result));
    return result;
}

void KeepSpam(const CgiRequest& request, const Settings& settings, const MailJob& job, RunStore& store) {
    if (!StoreConfigured(settings) || !platform::EqualsIgnoreCase(settings.storeSpam, "on")) return;
    try {
        // No mail is sent for a honeypot hit, so the message id is empty.
        std::int64_t id = store.Open().Add(SubmissionOf(request, "", DeliveryState::kSpam, std::time(nullptr)));
        WriteLog(job, kLogProgress, "Honeypot hit kept in the store as submission %lld, marked as spam.\n",
                 static_cast<long long>(id));
    } catch (const StoreError& error) {
        store.LogLate("keep the honeypot hit", error);
    }
}
