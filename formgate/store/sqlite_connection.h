// The SQLite engine behind SqlConnection: one database file on this machine, in WAL mode with
// synchronous=FULL, so a committed submission survives a crash of the machine. Many CGI runs
// write at once: each write transaction takes the write lock at its start (BEGIN IMMEDIATE),
// waits for it with a busy timeout, and is run again whole when the database stays busy, so that
// no run ever fails with "database is locked" short of kSqliteBusyLimitMs.
#pragma once

#include <memory>
#include <string>

#include "formgate/store/sql_connection.h"
#include "formgate/store/submission_store.h"

inline constexpr int kSqliteBusyLimitMs = 30000;

// Opens the file; with kCreate it is made (mode 0600) when absent. Throws StoreError.
std::unique_ptr<SqlConnection> OpenSqliteConnection(const std::string& path, StoreOpening opening);
