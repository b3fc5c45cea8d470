// The schema of the store, one list of statements per version step, in the generic spelling of
// SqlConnection::SchemaSql. Step n brings a database from version n-1 to n; a database is never
// changed but by these steps, each whole or not at all.
#pragma once

#include <span>
#include <string_view>

#include "formgate/store/submission_store.h"

// The statements of the step to `version` (1 to kStoreSchemaVersion).
std::span<const std::string_view> SchemaStep(int version);
