// The SQLite store module: the store's table over the SQLite engine (libsqlite3).
#include "formgate/store/sqlite_connection.h"
#include "formgate/store/store_module.h"
#include "platform/loadable_module.h"

namespace {

std::unique_ptr<SqlConnection> Open(const std::string& location, const std::string&, StoreOpening opening) {
    return OpenSqliteConnection(location, opening);
}

}  // namespace

FG_MODULE_ENTRY const void* fg_module_interface(unsigned version) {
    return version == kStoreModuleVersion ? StoreModuleTableFor(Open) : nullptr;
}
