#include "formgate/ctl/store_access.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "formgate/flow/rate_limit_table.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/settings.h"
#include "formgate/store/store_error.h"
#include "platform/secret_file.h"

std::string ForeignStoreOwner(const StoreTarget& target) {
    if (geteuid() != 0 || target.kind != StoreKind::kSqlite) return {};
    struct stat status {};
    if (stat(target.location.c_str(), &status) != 0) {
        std::size_t slash = target.location.rfind('/');
        std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : target.location.substr(0, slash);
        if (stat(directory.c_str(), &status) != 0) return {};
    }
    if (status.st_uid == 0) return {};
    const passwd* owner = getpwuid(status.st_uid);
    return owner != nullptr ? owner->pw_name : std::to_string(status.st_uid);
}

std::unique_ptr<SubmissionArchive> OpenConfiguredArchive(const Settings& settings, StoreOpening opening) {
    const StoreTarget target = ConfiguredStoreTarget(settings);
    if (std::string owner = ForeignStoreOwner(target); !owner.empty()) {
        throw StoreError("the store " + target.location + " belongs to " + owner +
                         ", and root does not work on its files: run this as that user, e.g. sudo -u " + owner +
                         " formgatectl ...");
    }
    std::string password = target.kind == StoreKind::kPostgresql ? ConfiguredStorePassword(settings) : std::string();
    std::unique_ptr<SubmissionArchive> archive = OpenSubmissionArchive(target, password, opening);
    platform::WipeSecret(password);
    return archive;
}

std::int64_t RemoveOlderSubmissions(SubmissionArchive& archive, const Settings& settings, int days, std::int64_t now) {
    const std::int64_t removed = archive.RemoveOlderThan(now - std::int64_t{days} * 86400);
    // A count older than RateLimit's window decides nothing any more; a day at least, so a count
    // is never forgotten while a shorter-lived setting could still be changed to need it.
    const std::optional<RateLimit> limit = ParseRateLimit(settings.rateLimit);
    archive.ForgetRateCountsBefore(now - std::max<std::int64_t>(limit ? limit->seconds : 0, 86400));
    return removed;
}
