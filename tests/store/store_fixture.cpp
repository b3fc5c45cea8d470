/*
 * Gives a test its own empty store on either engine, and the ways to reach it: as setting lines
 * for a run, as an archive, or as a bare connection. SQLite stores are kept apart by directory,
 * PostgreSQL ones by schema on one shared server. That server must exist before a PostgreSQL store
 * is made, so such tests skip first.
 */
#include "tests/store/store_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "formgate/store/postgresql_connection.h"
#include "formgate/store/sqlite_connection.h"
#include "tests/support/file_io.h"

PostgresqlServer* SharedPostgresqlServer() {
    static PostgresqlServer* server =
        PostgresqlServer::BinaryDirectory().empty() ? nullptr : new PostgresqlServer();  // lives to the end
    return server;
}

StoreUnderTest::StoreUnderTest(StoreKind kind) : target_{kind, ""} {
    if (kind == StoreKind::kSqlite) {
        // Only the path is settled here; the file appears when something opens the store to create
        // it.
        target_.location = dir_ / "submissions.sqlite";
        return;
    }
    static std::atomic<int> next{0};
    PostgresqlServer& server = *SharedPostgresqlServer();
    // The process id separates test programs, the counter the stores within one.
    const std::string schema = "test_" + std::to_string(getpid()) + "_" + std::to_string(next++);
    password_ = server.Password();
    OpenPostgresqlConnection(server.Connection(), password_)->Run("CREATE SCHEMA " + schema);
    // With search_path in the connection string, unqualified table names land in this schema.
    target_.location = server.Connection() + " options='-c search_path=" + schema + "'";
}

std::string StoreUnderTest::IniLines() const {
    if (target_.kind == StoreKind::kSqlite) return "Store=sqlite:" + target_.location + "\n";
    const std::string passwordFile = dir_ / "store.password";
    if (!fgtest::FileExists(passwordFile)) {
        fgtest::WriteFile(passwordFile, password_ + "\n");
        chmod(passwordFile.c_str(), 0600);
    }
    return "Store=postgresql:" + target_.location + "\nStorePasswordFile=" + passwordFile + "\n";
}

std::unique_ptr<SubmissionArchive> StoreUnderTest::Open(StoreOpening opening) const {
    return OpenSubmissionArchive(target_, password_, opening);
}

std::unique_ptr<SqlConnection> StoreUnderTest::Raw() const {
    return target_.kind == StoreKind::kSqlite ? OpenSqliteConnection(target_.location, StoreOpening::kCreate)
                                              : OpenPostgresqlConnection(target_.location, password_);
}

std::string KindName(const testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::kSqlite ? "Sqlite" : "Postgresql";
}
