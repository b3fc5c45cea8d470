// The PostgreSQL engine behind SqlConnection, over libpq: a connection string or URI, the
// password (from StorePasswordFile) handed to libpq on its own so that it never becomes part of
// a text that could be shown, every value bound in binary form (so any byte a visitor sent is
// kept as sent), large results read through a cursor a batch at a time. A server that is full
// or starting up is asked again for a few seconds; every statement has a time limit, so a
// database that hangs cannot hold a visitor's request for long.
#pragma once

#include <memory>
#include <string>

#include "formgate/store/sql_connection.h"

inline constexpr int kPostgresqlConnectSeconds = 10;
inline constexpr int kPostgresqlStatementMs = 15000;

// Throws StoreError when the server cannot be reached or refuses the login.
std::unique_ptr<SqlConnection> OpenPostgresqlConnection(const std::string& connection, const std::string& password);
