// The stores the tests run against, each a real engine: an SQLite file in a fresh directory, or a
// fresh schema of the tests' own PostgreSQL server (one server for the whole test program,
// started on first use). A test of PostgreSQL is skipped, with the reason, only when the
// server's binaries are not on the machine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formgate/store/sql_connection.h"
#include "formgate/store/submission_archive.h"
#include "tests/store/postgresql_server.h"
#include "tests/support/temp_dir.h"

// The shared server of the test program; null (and the test skipped) without the binaries.
PostgresqlServer* SharedPostgresqlServer();

#define SKIP_WITHOUT_POSTGRESQL()                                                                  \
    if (SharedPostgresqlServer() == nullptr) {                                                     \
        GTEST_SKIP() << "PostgreSQL's server binaries (initdb, postgres) are not on this machine; " \
                        "scripts/bootstrap unpacks them into .tooling/postgresql";                 \
    }

// One empty store of a kind, for one test.
class StoreUnderTest {
public:
    explicit StoreUnderTest(StoreKind kind);

    StoreTarget Target() const { return target_; }
    std::string Password() const { return password_; }
    // The Store= value of QUILPT.ini that names it, and its StorePasswordFile line ("" for SQLite).
    std::string IniLines() const;
    std::unique_ptr<SubmissionArchive> Open(StoreOpening opening = StoreOpening::kCreate) const;
    // The engine itself, for what the archive does not offer (a schema version set by hand).
    std::unique_ptr<SqlConnection> Raw() const;
    const fgtest::TempDir& Dir() const { return dir_; }

private:
    fgtest::TempDir dir_;
    StoreTarget target_;
    std::string password_;
};

// The store kinds by name, for parameterised tests.
std::string KindName(const testing::TestParamInfo<StoreKind>& info);
