// The submission store the settings name: Store's target and, for PostgreSQL, the password of
// StorePasswordFile (refused when others may read it). Whoever opens the store (formgate's
// steps, formgatectl) starts here, so every program reads the two keys alike.
#pragma once

#include <memory>
#include <string>

#include "formgate/store/store_target.h"
#include "formgate/store/submission_store.h"

struct Settings;

// Whether Store names a store at all (its value may still be wrong).
bool StoreConfigured(const Settings& settings);

// The target of Store; throws StoreError saying what a wrong value should look like.
StoreTarget ConfiguredStoreTarget(const Settings& settings);

// The password of a PostgreSQL store ("" without StorePasswordFile); throws StoreError.
std::string ConfiguredStorePassword(const Settings& settings);

// Run as root, the owner of an SQLite store file (or of its directory, before the file exists)
// when that is another user (the web server's); else "".
std::string ForeignStoreOwner(const StoreTarget& target);

// Throws StoreError naming the user to run as when ForeignStoreOwner names one: root does not
// work on files that another user can write.
void RefuseForeignStore(const StoreTarget& target);

// The store, through OpenSubmissionStore; throws StoreError (RefuseForeignStore included).
std::unique_ptr<SubmissionStore> OpenConfiguredStore(const Settings& settings, StoreOpening opening);
