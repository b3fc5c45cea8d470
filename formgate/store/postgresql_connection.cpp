#include "formgate/store/postgresql_connection.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <exception>
#include <random>
#include <thread>
#include <vector>

#include "formgate/store/store_error.h"

namespace {

constexpr Oid kInt8Oid = 20;
constexpr Oid kByteaOid = 17;
constexpr Oid kInferredOid = 0;  // the server takes the type the statement gives the parameter
constexpr int kBinary = 1;
constexpr int kCursorBatchRows = 256;
constexpr auto kRetryLimit = std::chrono::seconds(5);
constexpr std::int64_t kSchemaLockKey = 0x666f726d67617465;  // "formgate"

// A transaction that lost a race (serialization failure, deadlock): it is run again.
struct PostgresqlRetry {};

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

std::string Trimmed(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

class PostgresqlRow final : public SqlRow {
public:
    PostgresqlRow(const PGresult* result, int row) : result_(result), row_(row) {}

    std::int64_t Int(int column) const override {
        if (PQgetisnull(result_, row_, column)) return 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row_, column));
        const int size = PQgetlength(result_, row_, column);
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
        // Sign-extend what a narrower integer column sent.
        if (size > 0 && size < 8 && (bytes[0] & 0x80) != 0) value |= ~std::uint64_t{0} << (8 * size);
        return static_cast<std::int64_t>(value);
    }

    std::string Text(int column) const override {
        if (PQgetisnull(result_, row_, column)) return {};
        return std::string(PQgetvalue(result_, row_, column), PQgetlength(result_, row_, column));
    }

private:
    const PGresult* result_;
    int row_;
};

// '?' placeholders as PostgreSQL's $1, $2, ...; the statements of the store hold no '?' otherwise.
std::string Numbered(std::string_view sql) {
    std::string numbered;
    int next = 1;
    for (char c : sql) {
        if (c == '?') {
            numbered += '$' + std::to_string(next++);
        } else {
            numbered += c;
        }
    }
    return numbered;
}

class PostgresqlConnection final : public SqlConnection {
public:
    using SqlConnection::Run;
    using SqlConnection::Send;

    explicit PostgresqlConnection(PGconn* connection) : connection_(connection) {}
    ~PostgresqlConnection() override { PQfinish(connection_); }

    void Run(std::string_view sql, std::span<const SqlParam> params, const RowVisitor& row) override {
        Result result = Execute(Numbered(sql), params);
        if (row) {
            for (int i = 0, rows = PQntuples(result.get()); i < rows; ++i) row(PostgresqlRow(result.get(), i));
        }
    }

    void Send(std::string_view sql, std::span<const SqlParam> params) override {
        if (inTransaction_) {
            Dispatch(Numbered(sql), params);
        } else {
            Run(sql, params, {});
        }
    }

    // Through a cursor, a batch of rows at a time; between batches the connection is free for
    // the statements `row` runs.
    void Stream(std::string_view sql, std::span<const SqlParam> params, const RowVisitor& row) override {
        const bool own = !inTransaction_;
        if (own) Run("BEGIN", {}, {});
        try {
            const std::string cursor = "formgate_rows_" + std::to_string(++cursors_);
            Run("DECLARE " + cursor + " BINARY NO SCROLL CURSOR FOR " + std::string(sql), params, {});
            const std::string fetch = "FETCH " + std::to_string(kCursorBatchRows) + " FROM " + cursor;
            for (;;) {
                Result batch = Execute(fetch, {});
                const int rows = PQntuples(batch.get());
                for (int i = 0; i < rows; ++i) row(PostgresqlRow(batch.get(), i));
                if (rows < kCursorBatchRows) break;
            }
            Run("CLOSE " + cursor, {}, {});
            if (own) Run("COMMIT", {}, {});
        } catch (...) {
            if (own) Rollback();
            throw;
        }
    }

    void RunTransaction(const std::function<void()>& body, Durability durability) override {
        const auto deadline = std::chrono::steady_clock::now() + kRetryLimit;
        std::minstd_rand pause(static_cast<unsigned>(getpid()));
        for (;;) {
            try {
                // The transaction's statements go in one pipeline: each one waited for, and the
                // commit, sends every one before it along, so a transaction costs a round trip
                // per statement whose rows it needs, and one more.
                if (PQenterPipelineMode(connection_) == 0) throw StoreError(Gone());
                inTransaction_ = true;
                Dispatch("BEGIN", {});
                if (durability == Durability::kRelaxed) Dispatch("SET LOCAL synchronous_commit = off", {});
                body();
                Dispatch("COMMIT", {});
                Collect();
                inTransaction_ = false;
                PQexitPipelineMode(connection_);
                return;
            } catch (const PostgresqlRetry&) {
                Rollback();
                if (std::chrono::steady_clock::now() > deadline) {
                    throw StoreError("the PostgreSQL store kept refusing the transaction as a lost race");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1 + pause() % 20));
            } catch (...) {
                Rollback();
                throw;
            }
        }
    }

    std::string SchemaSql(std::string_view generic) const override {
        std::string sql(generic);
        for (auto [word, spelling] : {std::pair{"{ID}", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"},
                                      std::pair{"{TEXT}", "TEXT"}, std::pair{"{BYTES}", "BYTEA"},
                                      std::pair{"{BLOB}", "BYTEA"}, std::pair{"{INT}", "BIGINT"}}) {
            for (std::size_t at; (at = sql.find(word)) != std::string::npos;) sql.replace(at, std::strlen(word), spelling);
        }
        return sql;
    }

    std::string_view SchemaTableCountSql() const override {
        return "SELECT CASE WHEN to_regclass('formgate_schema') IS NULL THEN 0 ELSE 1 END";
    }

    // Values are kept as bytes; read as Latin-1 every byte is a character, so the comparison never
    // fails on text that is not UTF-8, and lower() folds the ASCII letters on both sides alike.
    std::string ContainsSql(std::string_view column) const override {
        return "strpos(lower(convert_from(" + std::string(column) +
               ", 'LATIN1')), lower(convert_from(?, 'LATIN1'))) > 0";
    }

    // The lock is the session's and taken before the transaction begins: a transaction that began
    // before another made the tables would still see them as missing.
    void SchemaTransaction(const std::function<void()>& body) override {
        Run("SELECT pg_advisory_lock(?)", {kSchemaLockKey});
        try {
            Transaction(body);
        } catch (...) {
            Unlock();
            throw;
        }
        Unlock();
    }

    void LockRateClient(std::string_view client) override {
        Send("SELECT pg_advisory_xact_lock(hashtextextended(?, 1))", {client});
    }

private:
    // The parameters as libpq takes them: integers in binary, text and bytes as they are.
    struct Params {
        std::vector<std::array<char, 8>> numbers;
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        std::vector<Oid> types;

        explicit Params(std::span<const SqlParam> params)
            : numbers(params.size()), values(params.size()), lengths(params.size()), formats(params.size(), kBinary),
              types(params.size()) {
            for (std::size_t i = 0; i < params.size(); ++i) {
                if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                    auto bits = static_cast<std::uint64_t>(*number);
                    for (int b = 0; b < 8; ++b) numbers[i][b] = static_cast<char>(bits >> (56 - 8 * b));
                    values[i] = numbers[i].data();
                    lengths[i] = 8;
                    types[i] = kInt8Oid;
                } else {
                    const bool blob = std::holds_alternative<SqlBlob>(params[i]);
                    std::string_view bytes = blob ? std::get<SqlBlob>(params[i]).bytes : std::get<std::string_view>(params[i]);
                    values[i] = bytes.data();
                    lengths[i] = static_cast<int>(bytes.size());
                    types[i] = blob ? kByteaOid : kInferredOid;
                }
            }
        }
    };

    Result Execute(const std::string& sql, std::span<const SqlParam> params) {
        if (inTransaction_) {
            Dispatch(sql, params);
            return Collect();
        }
        const Params p(params);
        Result result(PQexecParams(connection_, sql.c_str(), static_cast<int>(params.size()), p.types.data(),
                                   p.values.data(), p.lengths.data(), p.formats.data(), kBinary),
                      PQclear);
        Check(result.get(), sql);
        return result;
    }

    // Queues a statement in the transaction's pipeline.
    void Dispatch(const std::string& sql, std::span<const SqlParam> params) {
        const Params p(params);
        if (PQsendQueryParams(connection_, sql.c_str(), static_cast<int>(params.size()), p.types.data(),
                              p.values.data(), p.lengths.data(), p.formats.data(), kBinary) == 0) {
            throw StoreError(Gone());
        }
        sent_.push_back(sql);
    }

    // Sends the pipeline and reads the result of every statement in it, the first failure thrown
    // once all are read; the last statement's result.
    Result Collect() {
        const std::vector<std::string> sent = std::move(sent_);
        sent_.clear();
        if (PQpipelineSync(connection_) == 0) throw StoreError(Gone());
        Result last(nullptr, PQclear);
        std::exception_ptr failure;
        for (const std::string& sql : sent) {
            Result result(PQgetResult(connection_), PQclear);
            if (result == nullptr) throw StoreError(Gone());
            while (PGresult* end = PQgetResult(connection_)) PQclear(end);  // a statement's results end in none
            if (!failure) {
                try {
                    Check(result.get(), sql);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            last = std::move(result);
        }
        Result sync(PQgetResult(connection_), PQclear);
        if (sync == nullptr || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) throw StoreError(Gone());
        if (failure) std::rethrow_exception(failure);
        return last;
    }

    std::string Gone() const { return "the PostgreSQL store went away: " + Trimmed(PQerrorMessage(connection_)); }

    void Check(const PGresult* result, const std::string& sql) const {
        ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        if (state != nullptr && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0)) {
            throw PostgresqlRetry{};
        }
        if (PQstatus(connection_) != CONNECTION_OK) throw StoreError(Gone());
        throw StoreError("the PostgreSQL store failed: " + Trimmed(PQresultErrorMessage(result)) + " (in: " +
                         sql.substr(0, 60) + ")");
    }

    void Unlock() {
        if (PQstatus(connection_) == CONNECTION_OK) Run("SELECT pg_advisory_unlock(?)", {kSchemaLockKey});
    }

    void Rollback() {
        if (inTransaction_) {
            inTransaction_ = false;
            if (!sent_.empty() && PQstatus(connection_) == CONNECTION_OK) {
                try {
                    Collect();  // the pipeline read to its end, so that it can be left
                } catch (const StoreError&) {
                } catch (const PostgresqlRetry&) {
                }
            }
            sent_.clear();
            PQexitPipelineMode(connection_);
        }
        if (PQstatus(connection_) == CONNECTION_OK) PQclear(PQexec(connection_, "ROLLBACK"));
    }

    PGconn* connection_;
    bool inTransaction_ = false;  // and so in pipeline mode
    std::vector<std::string> sent_;  // the pipeline's statements not yet read
    int cursors_ = 0;
};

void IgnoreNotice(void*, const char*) {}

// A server that is full or still starting up says so; the connection is then tried again.
bool WorthRetrying(const std::string& message) {
    return message.find("too many clients") != std::string::npos ||
           message.find("starting up") != std::string::npos ||
           message.find("remaining connection slots") != std::string::npos;
}

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgresqlConnection(const std::string& connection, const std::string& password) {
    const std::string timeout = std::to_string(kPostgresqlConnectSeconds);
    const std::string options = "-c statement_timeout=" + std::to_string(kPostgresqlStatementMs);
    // Settings before the connection string are defaults it may override; the password after it wins.
    // GSSAPI encryption is off unless the string asks for it: looking for a Kerberos ticket first
    // costs every run a millisecond or more, and few servers offer it.
    std::vector<const char*> keywords = {"connect_timeout", "options", "application_name", "gssencmode", "dbname"};
    std::vector<const char*> values = {timeout.c_str(), options.c_str(), "formgate", "disable", connection.c_str()};
    if (!password.empty()) {
        keywords.push_back("password");
        values.push_back(password.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    const auto deadline = std::chrono::steady_clock::now() + kRetryLimit;
    std::minstd_rand pause(static_cast<unsigned>(getpid()));
    for (;;) {
        PGconn* opened = PQconnectdbParams(keywords.data(), values.data(), 1);
        if (opened != nullptr && PQstatus(opened) == CONNECTION_OK) {
            PQsetNoticeProcessor(opened, IgnoreNotice, nullptr);
            return std::make_unique<PostgresqlConnection>(opened);
        }
        std::string message = opened != nullptr ? Trimmed(PQerrorMessage(opened)) : "out of memory";
        PQfinish(opened);
        if (!WorthRetrying(message) || std::chrono::steady_clock::now() > deadline) {
            throw StoreError("the PostgreSQL store cannot be reached: " + message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + pause() % 90));
    }
}
