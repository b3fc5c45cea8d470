// The body of both store modules: submission_store.h's calls behind the C table of
// store_module_table.h. Nothing thrown inside leaves a module; a failure becomes the error text.
// Each module gives the connection of its engine.
#pragma once

#include <memory>
#include <string>

#include "formgate/store/sql_connection.h"
#include "formgate/store/store_module_table.h"
#include "formgate/store/submission_store.h"

using ModuleConnectionOpener = std::unique_ptr<SqlConnection> (*)(const std::string& location,
                                                                   const std::string& password, StoreOpening opening);

// The table of a module whose engine `open` connects to.
const StoreModuleTable* StoreModuleTableFor(ModuleConnectionOpener open);
