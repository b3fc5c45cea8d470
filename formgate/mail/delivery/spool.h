// The durable spool (SpoolDir): tmp/ holds entries being written, new/ complete entries waiting
// for delivery, failed/ those given up (each beside ID.reason), state/ the attempts and last error
// of a waiting entry (the state file's time is the last attempt). An entry is a mail or a webhook
// post. Its file is the envelope ("formgate-spool 1"; for a mail "from S" and "to R" lines, and
// "sign-at-delivery" when its content is still to be signed, "notice" for the spool's own notice
// about a failed mail; for a webhook "kind webhook", "url U" and "secret-file P" lines; then
// "length N" of the content and an empty line) followed by the content: a mail in wire form, a
// webhook's body as it is posted. A mail's envelope has no kind line. new/ only ever holds complete
// files; an entry is handled only under its lock. A file whose envelope is cut, lacks what its kind
// needs (a mail's sender and recipients, a webhook's URL) or whose content is shorter or longer
// than its length is damaged, never sent.
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formgate/base/unique_file.h"

namespace platform {
class FileInUse;
}

enum class SpoolKind { kMail, kWebhook };

struct SpoolEnvelope {
    SpoolKind kind = SpoolKind::kMail;
    std::string sender;                   // of a mail
    std::vector<std::string> recipients;  // of a mail
    bool signAtDelivery = false;          // of a mail whose content has no DKIM signature yet
    bool notice = false;                  // a notice of the spool's own: its failure is told to nobody
    std::string url;                      // of a webhook
    std::string secretFile;               // of a webhook: signs each attempt; empty: not signed
};

struct SpoolState {
    int attempts = 0;
    std::string lastError;
    std::time_t lastAttempt = 0;  // 0: never tried
};

class Spool {
public:
    explicit Spool(std::string directory) : directory_(std::move(directory)) {}

    // Writes a new message (the envelope, then what writeContent puts into the file; false from it
    // abandons the message), syncs it and renames it into new/, locked by `lock` when one is given
    // (for a first attempt at once), else free for any runner the moment it arrives. False with the
    // reason when the file system refuses (no permission, a full disk); nothing is left then.
    bool Store(const SpoolEnvelope& envelope, const std::function<bool(std::FILE*)>& writeContent,
               platform::FileInUse* lock, std::string& id, std::string& error) const;

    // Takes the lock of a waiting message; false when another holds it or it is gone.
    bool Lock(const std::string& id, platform::FileInUse& lock) const;
    // Whether the message waits in new/.
    bool IsWaiting(const std::string& id) const;

    // A waiting message's file, read up to its content, and its envelope; null when it cannot be
    // read, and then with the reason in `damage` when it can be read but is damaged.
    UniqueFile Open(const std::string& id, SpoolEnvelope& envelope, std::string* damage = nullptr) const {
        return OpenIn("new", id, envelope, damage);
    }
    // The envelope of a failed message.
    SpoolEnvelope FailedEnvelope(const std::string& id) const;

    // Of a message whose lock the caller holds:
    void Remove(const std::string& id) const;                              // delivered or dropped
    bool MoveToFailed(const std::string& id, const std::string& reason) const;
    void WriteState(const std::string& id, const SpoolState& state) const;  // its time: now
    // Keeps only these recipients (the others have the message). "" or what failed.
    std::string ReplaceRecipients(const std::string& id, const std::vector<std::string>& recipients) const;

    SpoolState State(const std::string& id) const;
    std::string Reason(const std::string& id) const;  // of a failed message
    // Moves a failed message back into new/ with no attempts; false when there is none.
    bool Requeue(const std::string& id) const;
    // Removes a failed message and its reason; false when there is none.
    bool RemoveFailed(const std::string& id) const;

    std::vector<std::string> Waiting() const;  // ids in new/, oldest first
    std::vector<std::string> Failed() const;   // ids in failed/, oldest first
    // Removes files in tmp/ not changed since `before` (left by a run that was killed). How many.
    int CleanTemporary(std::time_t before) const;

    // When the message was spooled (from its id).
    static std::time_t CreatedAt(const std::string& id);
    // Whether the text has the form of the ids this spool makes ("1767400000.123456789P4242"), so
    // that it names a file of the spool and no other; an id from outside must pass this first.
    static bool IsId(std::string_view text);
    // The lock file that shows a service holds the spool (platform/presence_lock.h).
    std::string ServiceLockPath() const { return directory_ + "/service.lock"; }
    // Makes tmp/, new/, failed/ and state/ when missing; "" or what failed.
    std::string Prepare() const;
    const std::string& Directory() const { return directory_; }

private:
    std::string In(const char* part, const std::string& id) const { return directory_ + "/" + part + "/" + id; }
    std::vector<std::string> Ids(const char* part) const;
    UniqueFile OpenIn(const char* part, const std::string& id, SpoolEnvelope& envelope, std::string* damage) const;

    std::string directory_;
};
