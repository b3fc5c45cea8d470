// The whole submission store, as formgatectl and the tests use it: what a run asks of it
// (submission_store.h) and the site owner's work on what it keeps: read submissions back in
// streams (never the whole selection in memory), write out a file's bytes, remove by age or by a
// person's address, follow the delivery of a mail by its Message-ID, and the schema's version.
// Every failure throws StoreError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formgate/store/submission_store.h"

// Which submissions a listing or an export takes; every part left empty takes all. Built with
// designated initializers; what is left out keeps the value given here.
struct SubmissionFilter {
    std::optional<std::int64_t> since = {};  // received at or after (seconds, UTC)
    std::optional<std::int64_t> until = {};  // received before
    std::string form = {};                   // this form's name exactly
    std::optional<DeliveryState> state = {};
    std::string search = {};                 // a field value holds this text (ASCII letters in any case)
    std::optional<std::int64_t> limit = {};  // at most this many
    bool newestFirst = false;                // else oldest first
};

// Where the schema of a database stands.
struct SchemaState {
    int version = 0;  // 0: none yet
    std::int64_t submissions = 0;
};

class SubmissionArchive : public SubmissionStore {
public:
    // Each submission of the filter, with its fields and files' descriptions, one at a time.
    virtual void ForEach(const SubmissionFilter& filter, const std::function<void(const Submission&)>& visit) = 0;
    // The data field names of the filter's submissions, in the order they first appear.
    virtual std::vector<std::string> FieldNames(const SubmissionFilter& filter) = 0;
    virtual std::optional<Submission> Find(std::int64_t id) = 0;
    // The bytes of the submission's file of that name, in pieces; false when it has none.
    virtual bool FileContent(std::int64_t id, const std::string& name,
                             const std::function<void(std::string_view)>& write) = 0;
    // Gives a stored submission a new mail (formgatectl submissions resend): its Message-ID, pending.
    virtual void Renew(std::int64_t id, const std::string& messageId) = 0;
    // Removes every submission received before `time`; how many.
    virtual std::int64_t RemoveOlderThan(std::int64_t time) = 0;
    // Removes every submission whose EMAIL is that address (any letter case); how many.
    virtual std::int64_t RemoveByEmail(const std::string& address) = 0;
    // Forgets the rate limit's counts older than `time`.
    virtual void ForgetRateCountsBefore(std::int64_t time) = 0;
    virtual SchemaState Schema() = 0;
    // The schema's version when the archive was opened, before any migration (0: none yet).
    virtual int OpenedAtVersion() const = 0;
};

// The archive the target names, opened as `opening` says (submission_store.h).
std::unique_ptr<SubmissionArchive> OpenSubmissionArchive(const StoreTarget& target, const std::string& password,
                                                         StoreOpening opening);

// Opening's check of a schema version found in a database: "" when it may be used as it is,
// else the reason (a newer schema, or an older one without kMigrate).
std::string SchemaRefusal(int version, StoreOpening opening);
