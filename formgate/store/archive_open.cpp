// The stores linked with their libraries, for formgatectl and the tests (formgate opens the same
// code as a module: store_from_module.cpp).
#include "formgate/store/postgresql_connection.h"
#include "formgate/store/sql_archive.h"
#include "formgate/store/sqlite_connection.h"
#include "formgate/store/submission_archive.h"

std::unique_ptr<SubmissionArchive> OpenSubmissionArchive(const StoreTarget& target, const std::string& password,
                                                         StoreOpening opening) {
    std::unique_ptr<SqlConnection> connection = target.kind == StoreKind::kSqlite
                                                    ? OpenSqliteConnection(target.location, opening)
                                                    : OpenPostgresqlConnection(target.location, password);
    return OpenSqlArchive(std::move(connection), opening);
}

std::unique_ptr<SubmissionStore> OpenSubmissionStore(const StoreTarget& target, const std::string& password,
                                                     StoreOpening opening) {
    return OpenSubmissionArchive(target, password, opening);
}
