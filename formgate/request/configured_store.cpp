/*
 * Turns the Store and StorePasswordFile settings into an open submission store.
 * OpenConfiguredStore parses the target first, then refuses a store root should not work on, and
 * reads the password only after both checks have passed. Each failed check leaves by a StoreError
 * whose text tells the administrator what to change.
 */
#include "formgate/request/configured_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "formgate/request/settings.h"
#include "formgate/store/store_error.h"
#include "platform/secret_file.h"

namespace {

constexpr std::size_t kMaxStorePassword = 999;

}  // namespace

bool StoreConfigured(const Settings& settings) { return !settings.store.empty(); }

StoreTarget ConfiguredStoreTarget(const Settings& settings) {
    std::optional<StoreTarget> target = ParseStoreTarget(settings.store);
    if (!target) {
        throw StoreError("Store=" + ShownStoreSetting(settings.store) +
                         " names no store: write sqlite:/path/to/file.sqlite or postgresql:CONNECTION");
    }
    return *target;
}

std::string ConfiguredStorePassword(const Settings& settings) {
    if (settings.storePasswordFile.empty()) return {};
    // A file that is configured but fails either check below is an error, never an empty password;
    // only a missing setting gives that.
    platform::SecretFile file = platform::ReadSecretFile(settings.storePasswordFile, kMaxStorePassword);
    if (file.status == platform::SecretFile::Status::kUnreadable) {
        throw StoreError("the store's password file (" + settings.storePasswordFile + ") cannot be read: " + file.error);
    }
    if (file.status == platform::SecretFile::Status::kReadableByOthers) {
        char mode[8];
        // The mask leaves the nine permission bits, at most three octal digits, so mode 0100644 is
        // shown as 644 and fits the buffer.
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(file.mode & 0777));
        throw StoreError("the store's password file (" + settings.storePasswordFile + ") may be read by others (mode " +
                         mode + "); not used: chmod o-r it");
    }
    // A plain return would copy a member of a local object; the move avoids a second copy of the
    // secret.
    return std::move(file.secret);
}

std::string ForeignStoreOwner(const StoreTarget& target) {
    if (geteuid() != 0 || target.kind != StoreKind::kSqlite) return {};
    struct stat status {};
    if (stat(target.location.c_str(), &status) != 0) {
        // Before the file exists its directory decides: "forms.sqlite" gives ".", "/forms.sqlite"
        // gives "/", and "/srv/data/forms.sqlite" gives "/srv/data". If that cannot be examined
        // either, no owner is reported.
        std::size_t slash = target.location.rfind('/');
        std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : target.location.substr(0, slash);
        if (stat(directory.c_str(), &status) != 0) return {};
    }
    if (status.st_uid == 0) return {};
    const passwd* owner = getpwuid(status.st_uid);
    // A user id without a passwd entry is shown as its number, so the result is still not empty
    // and the store is still refused.
    return owner != nullptr ? owner->pw_name : std::to_string(status.st_uid);
}

void RefuseForeignStore(const StoreTarget& target) {
    if (std::string owner = ForeignStoreOwner(target); !owner.empty()) {
        throw StoreError("the store " + target.location + " belongs to " + owner +
                         ", and root does not work on its files: run this as that user, e.g. runuser -u " + owner +
                         " -- formgatectl ...");
    }
}

std::unique_ptr<SubmissionStore> OpenConfiguredStore(const Settings& settings, StoreOpening opening) {
    const StoreTarget target = ConfiguredStoreTarget(settings);
    RefuseForeignStore(target);
    // SQLite needs no password, so a faulty StorePasswordFile does not keep an SQLite store from
    // opening.
    std::string password = target.kind == StoreKind::kPostgresql ? ConfiguredStorePassword(settings) : std::string();
    std::unique_ptr<SubmissionStore> store = OpenSubmissionStore(target, password, opening);
    platform::WipeSecret(password);
    return store;
}
