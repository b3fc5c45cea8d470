/*
 * Opens the run's store lazily and turns its failures into a refusal or a log entry. Callers use
 * Get while the request can still be refused, and Open when they handle StoreError themselves.
 */
#include "formgate/flow/run_store.h"

#include "formgate/base/log_file.h"
#include "formgate/flow/refusal.h"
#include "formgate/request/configured_store.h"

SubmissionStore& RunStore::Open() {
    // When opening throws, store_ stays empty and the next call tries again.
    if (!store_) store_ = OpenConfiguredStore(settings_, StoreOpening::kCreate);
    return *store_;
}

SubmissionStore& RunStore::Get() {
    try {
        return Open();
    } catch (const StoreError& error) {
        Refuse(error);
    }
}

void RunStore::Refuse(const StoreError& error) const {
    // Logged first, because the global Refuse does not return; its :: is needed since the member
    // of the same name hides it.
    WriteLog(job_, kLogFailure, "The submission store cannot be used: %s\n", error.what());
    ::Refuse(request_, job_,
             {.status = kStatusServiceUnavailable, .error = "unavailable", .message = kStoreFailedMessage,
              .statusOnPage = true});
}

void RunStore::LogLate(const char* what, const StoreError& error) const {
    WriteLog(job_, kLogFailure, "The submission store could not %s: %s\n", what, error.what());
}
