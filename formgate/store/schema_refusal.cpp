/*
 * Decides from the version found in the store and the kind of opening whether the store may be
 * used; the refusal is returned as text, and an empty string means there is none.
 */
#include <string>

#include "formgate/store/submission_archive.h"

std::string SchemaRefusal(int version, StoreOpening opening) {
    if (version > kStoreSchemaVersion) {
        return "the store's schema is version " + std::to_string(version) + ", newer than version " +
               std::to_string(kStoreSchemaVersion) + " that this formgate knows; it writes nothing into it: install "
               "the formgate that made it, or a newer one";
    }
    // A newer store is turned away above even for kMigrate; an older one, version 0 included,
    // passes here under kMigrate.
    if (version == kStoreSchemaVersion || opening == StoreOpening::kMigrate) return {};
    if (version == 0) {
        return opening == StoreOpening::kCreate
                   ? std::string()
                   : "the store holds no submissions yet (formgate makes it with the first one, or run "
                     "formgatectl store migrate)";
    }
    return "the store's schema is version " + std::to_string(version) + ", older than version " +
           std::to_string(kStoreSchemaVersion) + ": run formgatectl store migrate";
}
