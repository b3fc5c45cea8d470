// The little a store needs of a database engine, so that the submission archive's statements are
// written once for SQLite and PostgreSQL: statements with '?' for each bound parameter (no value
// is ever spliced into SQL), rows read by column, a transaction that takes the write lock at its
// start and is retried whole while the database is busy, and the few phrases the two engines
// spell differently. Every failure throws StoreError.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// Bytes to be kept as a binary value rather than text.
struct SqlBlob {
    std::string_view bytes;
};

using SqlParam = std::variant<std::int64_t, std::string_view, SqlBlob>;

// kSynced: the commit is on the disk when Transaction returns. kRelaxed: it may reach the disk a
// moment later (a crash of the machine just then may lose it), for notes that a lost one costs
// little, such as where a kept submission's mail went.
enum class Durability { kSynced, kRelaxed };

class SqlRow {
public:
    virtual ~SqlRow() = default;
    virtual std::int64_t Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;  // text and binary columns alike, as bytes
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;

    using RowVisitor = std::function<void(const SqlRow&)>;

    // Runs one statement; `row` sees each row of its result.
    virtual void Run(std::string_view sql, std::span<const SqlParam> params, const RowVisitor& row) = 0;
    void Run(std::string_view sql, std::initializer_list<SqlParam> params = {}, const RowVisitor& row = {}) {
        Run(sql, std::span<const SqlParam>(params.begin(), params.size()), row);
    }
    // Runs one statement whose result is not needed. Inside a transaction an engine behind a
    // network may hold it back and send it with the next statement waited for (at the latest the
    // commit), in one round trip; a failure of it then shows there.
    virtual void Send(std::string_view sql, std::span<const SqlParam> params) = 0;
    void Send(std::string_view sql, std::initializer_list<SqlParam> params = {}) {
        Send(sql, std::span<const SqlParam>(params.begin(), params.size()));
    }
    // Runs one query of any number of rows, holding only some of them at a time; `row` may run
    // further statements on this connection.
    virtual void Stream(std::string_view sql, std::span<const SqlParam> params, const RowVisitor& row) = 0;
    // Runs `body` inside a transaction that holds the right to write from its start; a busy
    // database or a lost race rolls back and runs it again, up to a time limit.
    void Transaction(const std::function<void()>& body, Durability durability = Durability::kSynced) {
        RunTransaction(body, durability);
    }

    // The schema's DDL with its type words ({ID}, {TEXT}, {BYTES}, {BLOB}, {INT}) in this engine's spelling.
    virtual std::string SchemaSql(std::string_view generic) const = 0;
    // 1 when the schema table exists, else 0, as the statement's one row.
    virtual std::string_view SchemaTableCountSql() const = 0;
    // A condition that `column` holds the one parameter's text, ASCII letters in any case.
    virtual std::string ContainsSql(std::string_view column) const = 0;
    // Transaction() for a change of the schema: no two run at once, and each sees what the one
    // before it made.
    virtual void SchemaTransaction(const std::function<void()>& body) = 0;
    // Inside a transaction: waits until no other transaction counts for this rate limit client.
    virtual void LockRateClient(std::string_view client) = 0;

protected:
    virtual void RunTransaction(const std::function<void()>& body, Durability durability) = 0;
};
