#include "formgate/ctl/store_report.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "formgate/ctl/store_access.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/settings.h"
#include "formgate/store/store_error.h"
#include "platform/ascii.h"

namespace {

bool AskedForStore(const std::string& value) { return platform::EqualsIgnoreCase(value, "store"); }

// An SQLite file not made yet is fine while formgate may make it: its directory must take it.
bool ReportUnmadeFile(const StoreTarget& target) {
    if (target.kind != StoreKind::kSqlite || access(target.location.c_str(), F_OK) == 0) return false;
    std::size_t slash = target.location.rfind('/');
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : target.location.substr(0, slash);
    bool writable = access(directory.c_str(), W_OK | X_OK) == 0;
    std::printf("  %-18s not made yet: formgate makes it with the first submission; %s %s\n", "file",
                directory.c_str(), writable ? "is writable" : ("is NOT writable (" + std::string(std::strerror(errno)) + ")").c_str());
    return true;
}

}  // namespace

bool ReportStore(const Settings& settings) {
    std::printf("Store:\n");
    if (!StoreConfigured(settings)) {
        std::printf("  none: submissions are not kept (Store is empty)\n");
        if (AskedForStore(settings.receiptCounter) || AskedForStore(settings.rateLimitState)) {
            std::printf("  ReceiptCounter=store and RateLimitState=store need a Store; formgate uses its files instead\n");
        }
        return true;
    }
    std::printf("  %-18s %s\n", "Store", ShownStoreSetting(settings.store).c_str());
    try {
        const StoreTarget target = ConfiguredStoreTarget(settings);
        if (ReportUnmadeFile(target)) return true;
        if (std::string owner = ForeignStoreOwner(target); !owner.empty()) {
            std::printf("  %-18s belongs to %s: run formgatectl check as that user to see it\n", "file", owner.c_str());
            return true;
        }
        std::unique_ptr<SubmissionArchive> archive = OpenConfiguredArchive(settings, StoreOpening::kExisting);
        const SchemaState schema = archive->Schema();
        std::printf("  %-18s yes\n", "reachable");
        std::printf("  %-18s %d (this formgate writes version %d)\n", "schema version", schema.version,
                    kStoreSchemaVersion);
        std::printf("  %-18s %lld\n", "submissions", static_cast<long long>(schema.submissions));
    } catch (const StoreError& error) {
        std::printf("  FAILED: %s\n", error.what());
        std::printf("Result: FAILED at step \"store\": formgate would refuse every submission (see above).\n");
        return false;
    }
    if (settings.storeRetentionDays > 0) {
        std::printf("  %-18s %d days (queue run removes older submissions)\n", "kept for", settings.storeRetentionDays);
    } else {
        std::printf("  %-18s until removed (StoreRetentionDays is not set)\n", "kept for");
    }
    std::printf("  %-18s %s\n", "receipt numbers",
                AskedForStore(settings.receiptCounter) ? "from the store" : "from QUILPT.ini (ReceiptNumber)");
    std::printf("  %-18s %s\n", "rate limit counts",
                AskedForStore(settings.rateLimitState) ? "in the store" : "in the state file");
    return true;
}
