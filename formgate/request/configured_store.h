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

// The store, through OpenSubmissionStore; throws StoreError.
std::unique_ptr<SubmissionStore> OpenConfiguredStore(const Settings& settings, StoreOpening opening);
