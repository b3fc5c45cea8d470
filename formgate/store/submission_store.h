// What a formgate run asks of the submission store: keep a submission (committed before the call
// returns), note where its mail went, hand out the next receipt number and count a submission
// against a rate limit, both shared by every web server that uses the same database. Every
// failure throws StoreError. OpenSubmissionStore is formgate's way in (the backend's module,
// opened on first use); formgatectl and the tests reach the same stores through
// SubmissionArchive (submission_archive.h), which links the libraries themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formgate/store/store_target.h"
#include "formgate/store/submission.h"

// The schema this program writes and reads.
inline constexpr int kStoreSchemaVersion = 2;

// What opening does with the schema: kCreate makes it in an empty database (and the SQLite file
// when there is none) and refuses any other version than kStoreSchemaVersion; kExisting refuses a
// database without it too; kMigrate brings an older schema forward in one transaction.
enum class StoreOpening { kCreate, kExisting, kMigrate };

struct RateVerdict {
    bool accepted;
    int retryAfterSeconds;  // when refused: when the oldest counted submission leaves the window
};

class SubmissionStore {
public:
    virtual ~SubmissionStore() = default;

    // Adds the submission with its fields and files in one transaction; its id.
    virtual std::int64_t Add(const Submission& submission) = 0;
    // Notes where the mail of a pending submission went; a state the queue set meanwhile stays.
    virtual void SetState(std::int64_t id, DeliveryState state) = 0;
    // Sets the state of every submission whose mail has that Message-ID; how many there were.
    virtual std::int64_t SetStateByMessageId(const std::string& messageId, DeliveryState state) = 0;
    // The receipt number to hand out, advancing the counter; a counter not yet used starts at `first`.
    virtual std::int64_t NextReceipt(std::int64_t first) = 0;
    // The number NextReceipt would hand out, without advancing.
    virtual std::int64_t PeekReceipt(std::int64_t first) = 0;
    // Counts a submission of `client` at `now` when fewer than `count` were counted in the last
    // `seconds`; the verdict either way.
    virtual RateVerdict Admit(std::string_view client, int count, int seconds, std::int64_t now) = 0;
};

// The store the target names; `password` (may be empty) is used by PostgreSQL only.
std::unique_ptr<SubmissionStore> OpenSubmissionStore(const StoreTarget& target, const std::string& password,
                                                     StoreOpening opening);
