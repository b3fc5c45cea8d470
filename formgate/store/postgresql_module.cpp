// The PostgreSQL store module: the store's table over the PostgreSQL engine (libpq).
#include "formgate/store/postgresql_connection.h"
#include "formgate/store/store_module.h"
#include "platform/loadable_module.h"

namespace {

std::unique_ptr<SqlConnection> Open(const std::string& location, const std::string& password, StoreOpening) {
    return OpenPostgresqlConnection(location, password);
}

}  // namespace

FG_MODULE_ENTRY const void* fg_module_interface(unsigned version) {
    return version == kStoreModuleVersion ? StoreModuleTableFor(Open) : nullptr;
}
