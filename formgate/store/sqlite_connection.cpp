#include "formgate/store/sqlite_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "formgate/store/store_error.h"

namespace {

// Each statement waits this long for a lock before it reports busy; the transaction is then
// run again, until kSqliteBusyLimitMs have passed.
constexpr int kStatementBusyMs = 5000;

// The WAL is checkpointed once it holds this many pages (a submission writes about ten), and its
// file is cut back to this size when it is rewritten.
constexpr int kWalPages = 32;
constexpr int kWalBytesKept = 1 << 20;

// A busy database: the transaction is run again.
struct SqliteBusy {};

bool IsBusy(int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; }

class SqliteRow final : public SqlRow {
public:
    explicit SqliteRow(sqlite3_stmt* statement) : statement_(statement) {}
    std::int64_t Int(int column) const override { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) const override {
        const void* bytes = sqlite3_column_blob(statement_, column);
        int size = sqlite3_column_bytes(statement_, column);
        return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
    }

private:
    sqlite3_stmt* statement_;
};

class SqliteConnection final : public SqlConnection {
public:
    using SqlConnection::Run;
    using SqlConnection::Send;

    SqliteConnection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    void Configure() {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kStatementBusyMs);
        // Each CGI run is the last connection to close: a checkpoint on close would sync the WAL
        // and the database and remove the WAL for the next run to make and sync anew. The WAL is
        // left as it is instead, and the commit that makes it longer than kWalPages checkpoints
        // it; the next run's first connection reads only those few pages to rebuild its index.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        Retried([&] {
            Run("PRAGMA journal_mode = WAL", {}, {});
            Run("PRAGMA synchronous = FULL", {}, {});
            Run("PRAGMA foreign_keys = ON", {}, {});
            Run("PRAGMA wal_autocheckpoint = " + std::to_string(kWalPages), {}, {});
            // A large upload's WAL is cut back when it is next rewritten from its start.
            Run("PRAGMA journal_size_limit = " + std::to_string(kWalBytesKept), {}, {});
        });
    }

    void Run(std::string_view sql, std::span<const SqlParam> params, const RowVisitor& row) override {
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
        if (code != SQLITE_OK) Fail(code, sql);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
        int index = 1;
        for (const SqlParam& param : params) Bind(statement, index++, param);
        SqliteRow current(statement);
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            if (row) row(current);
        }
        if (code != SQLITE_DONE) Fail(code, sql);
    }

    // Nothing to save by holding a statement back: SQLite has no round trips.
    void Send(std::string_view sql, std::span<const SqlParam> params) override { Run(sql, params, {}); }

    // SQLite runs other statements while one is being stepped, so nothing is held back.
    void Stream(std::string_view sql, std::span<const SqlParam> params, const RowVisitor& row) override {
        Run(sql, params, row);
    }

    void RunTransaction(const std::function<void()>& body, Durability durability) override {
        // In WAL mode a NORMAL commit is not synced; the next FULL one syncs it with its own.
        if (durability == Durability::kRelaxed) Run("PRAGMA synchronous = NORMAL", {}, {});
        try {
            Retried([&] {
                Run("BEGIN IMMEDIATE", {}, {});
                try {
                    body();
                    Run("COMMIT", {}, {});
                } catch (...) {
                    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                    throw;
                }
            });
        } catch (...) {
            if (durability == Durability::kRelaxed) sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
            throw;
        }
        if (durability == Durability::kRelaxed) Run("PRAGMA synchronous = FULL", {}, {});
    }

    std::string SchemaSql(std::string_view generic) const override {
        std::string sql(generic);
        for (auto [word, spelling] : {std::pair{"{ID}", "INTEGER PRIMARY KEY AUTOINCREMENT"}, std::pair{"{TEXT}", "TEXT"},
                                      std::pair{"{BYTES}", "TEXT"}, std::pair{"{BLOB}", "BLOB"},
                                      std::pair{"{INT}", "INTEGER"}}) {
            for (std::size_t at; (at = sql.find(word)) != std::string::npos;) sql.replace(at, std::strlen(word), spelling);
        }
        return sql;
    }

    std::string_view SchemaTableCountSql() const override {
        return "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'formgate_schema'";
    }

    // lower() folds ASCII letters only, as the archive promises.
    std::string ContainsSql(std::string_view column) const override {
        return "instr(lower(" + std::string(column) + "), lower(?)) > 0";
    }

    // BEGIN IMMEDIATE takes the one write lock, and each transaction reads what the last one wrote.
    void SchemaTransaction(const std::function<void()>& body) override { Transaction(body); }
    void LockRateClient(std::string_view) override {}  // BEGIN IMMEDIATE has the one write lock

private:
    static void Bind(sqlite3_stmt* statement, int index, const SqlParam& param) {
        if (const auto* number = std::get_if<std::int64_t>(&param)) {
            sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* text = std::get_if<std::string_view>(&param)) {
            sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
        } else {
            const std::string_view bytes = std::get<SqlBlob>(param).bytes;
            sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC);
        }
    }

    [[noreturn]] void Fail(int code, std::string_view sql) const {
        if (IsBusy(code) && retrying_ > 0) throw SqliteBusy{};
        std::string message = sqlite3_errmsg(db_);
        if ((code & 0xFF) == SQLITE_NOTADB) {
            throw StoreError("the SQLite store " + path_ + " is not an SQLite database");
        }
        throw StoreError("the SQLite store " + path_ + " failed: " + message + " (in: " +
                         std::string(sql.substr(0, 60)) + ")");
    }

    // Runs `work` again while the database stays busy, with a short random pause between tries.
    void Retried(const std::function<void()>& work) {
        ++retrying_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{retrying_};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSqliteBusyLimitMs);
        std::minstd_rand pause(static_cast<unsigned>(getpid()));
        for (;;) {
            try {
                work();
                return;
            } catch (const SqliteBusy&) {
                if (std::chrono::steady_clock::now() > deadline) {
                    throw StoreError("the SQLite store " + path_ + " stayed busy for " +
                                     std::to_string(kSqliteBusyLimitMs / 1000) + " s");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1 + pause() % 20));
            }
        }
    }

    sqlite3* db_;
    std::string path_;
    int retrying_ = 0;  // inside Retried: a busy statement is tried again rather than failed
};

// Makes the file with mode 0600 when it is absent: submissions are nobody else's to read. The
// WAL and shared-memory files SQLite makes beside it take the same mode.
void CreateFile(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
    } else if (errno != EEXIST) {
        throw StoreError("the SQLite store " + path + " cannot be made: " + std::strerror(errno));
    }
}

}  // namespace

std::unique_ptr<SqlConnection> OpenSqliteConnection(const std::string& path, StoreOpening opening) {
    if (opening != StoreOpening::kExisting) {
        CreateFile(path);
    } else if (access(path.c_str(), F_OK) != 0) {
        throw StoreError("the SQLite store " + path + " cannot be opened: " + std::strerror(errno) +
                         " (formgate makes it with the first submission)");
    }
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close_v2(db);
        throw StoreError("the SQLite store " + path + " cannot be opened: " + message);
    }
    auto connection = std::make_unique<SqliteConnection>(db, path);
    connection->Configure();
    return connection;
}
