// The submission store of one run: opened on its first use (the receipt counter, the rate limit
// or the keeping of the submission, whichever asks first), and kept for the rest of the run, so a
// run makes one connection at most. A store that cannot be opened or written refuses the request
// with 503 and the failure page (or JSON), and the log says why; nothing is mailed then.
#pragma once

#include <memory>

#include "formgate/store/store_error.h"
#include "formgate/store/submission_store.h"

class CgiRequest;
struct MailJob;
struct Settings;

inline constexpr const char* kStoreFailedMessage =
    "This form cannot take submissions right now. Please try again later.";

class RunStore {
public:
    RunStore(const CgiRequest& request, const MailJob& job, const Settings& settings)
        : request_(request), job_(job), settings_(settings) {}

    // The store; opening it may refuse the request.
    SubmissionStore& Get();
    // The store; throws StoreError when it cannot be opened.
    SubmissionStore& Open();
    // Logs the failure and refuses the request.
    [[noreturn]] void Refuse(const StoreError& error) const;
    // Logs a failure that comes too late to refuse (the mail has left).
    void LogLate(const char* what, const StoreError& error) const;

private:
    const CgiRequest& request_;
    const MailJob& job_;
    const Settings& settings_;
    std::unique_ptr<SubmissionStore> store_;
};
