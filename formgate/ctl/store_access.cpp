#include "formgate/ctl/store_access.h"

#include <algorithm>

#include "formgate/flow/rate_limit_table.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/settings.h"
#include "platform/secret_file.h"

std::unique_ptr<SubmissionArchive> OpenConfiguredArchive(const Settings& settings, StoreOpening opening) {
    const StoreTarget target = ConfiguredStoreTarget(settings);
    RefuseForeignStore(target);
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
