#include "formgate/ctl/store_retention.h"

#include <cstdio>
#include <ctime>

#include "formgate/ctl/store_access.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/settings.h"
#include "formgate/store/store_error.h"

int ApplyStoreRetention(const Settings& settings) {
    if (!StoreConfigured(settings) || settings.storeRetentionDays <= 0) return 0;
    try {
        std::unique_ptr<SubmissionArchive> archive = OpenConfiguredArchive(settings, StoreOpening::kExisting);
        std::int64_t removed = RemoveOlderSubmissions(*archive, settings, settings.storeRetentionDays, std::time(nullptr));
        if (removed > 0) {
            std::printf("formgatectl queue: %lld submissions older than %d days removed from the store\n",
                        static_cast<long long>(removed), settings.storeRetentionDays);
        }
        return 0;
    } catch (const StoreError& error) {
        std::fprintf(stderr, "formgatectl queue: the store's retention was not applied: %s\n", error.what());
        return 1;
    }
}
