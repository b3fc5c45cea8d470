// One submission as the store keeps it: a plain record that knows nothing of the request it came
// from. Texts are bytes as the visitor sent them (not necessarily UTF-8); times are seconds since
// the epoch, UTC. A record read back from a store carries its files' size and digest but not
// their bytes (SubmissionArchive::FileContent reads those); a record to be added names, for each
// file, the temporary file whose bytes are kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the mail of a submission stands. kPending: stored, its mail not yet handed on (a run that
// died between the two leaves it so); kSpam: a honeypot hit kept with StoreSpam, never mailed.
enum class DeliveryState { kPending, kSent, kSpooled, kFailed, kSpam };

// "pending", "sent", "spooled", "failed", "spam".
std::string_view StateName(DeliveryState state);
std::optional<DeliveryState> ParseState(std::string_view name);

struct StoredField {
    std::string name;
    std::string value;
    bool directive = false;  // steers formgate (RECIPIENT, SUBJECT, ...) rather than being data
};

struct StoredFile {
    std::string field;        // the form field that uploaded it
    std::string name;         // the name it goes by in the mail
    std::string type;         // the content type the browser sent
    std::int64_t size = 0;    // bytes (filled by the store)
    std::string sha256;       // lower-case hex digest of the bytes (filled by the store)
    std::string contentPath;  // on adding: the file whose bytes are kept; empty on reading
};

struct Submission {
    std::int64_t id = 0;  // given by the store
    std::int64_t time = 0;
    std::string receipt;  // the receipt number handed out; empty: none
    std::string form;     // the form's name, else the path of the referring page
    std::string referrer;
    std::string clientAddress;
    std::string email;    // the EMAIL field, for erasure requests
    std::vector<StoredField> fields;  // data fields in the mail's order, then the directives
    std::vector<StoredFile> files;
    std::string messageId;
    DeliveryState state = DeliveryState::kPending;
};

// The value of the field of that name (any letter case), or nullptr.
const StoredField* FindField(const Submission& submission, std::string_view name);
