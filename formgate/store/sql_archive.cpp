/*
 * Keeps submissions with their fields and files, the receipt counter and the rate counts in SQL
 * tables behind one SqlConnection, which supplies the SQL that differs between engines.
 * OpenSqlArchive brings the schema up to date, or throws, before the caller gets an archive.
 * Writes run in transactions: Run where rows must come back, Send where none are read, and Send
 * may only queue its statement, so that a failure surfaces at a later Run or the commit. Filtered
 * reads turn a SubmissionFilter into a Selection and stream it.
 */
#include "formgate/store/sql_archive.h"

#include <algorithm>
#include <string>
#include <vector>

#include "formgate/store/kept_file.h"
#include "formgate/store/sql_schema.h"
#include "formgate/store/store_error.h"
#include "platform/ascii.h"

namespace {

// The columns every selection of submissions reads, in this order.
constexpr std::string_view kSubmissionColumns =
    "s.id, s.received_at, s.receipt, s.form, s.referrer, s.client_address, s.email, s.message_id, s.state, "
    "s.file_count";
// The list above fills columns 0 to 9, so Select finds a field's name at 10, its value at 11, its
// directive flag at 12 and the mark that a field exists at 13. A column added to the list moves
// them all.
constexpr int kFirstFieldColumn = 10;

// The selection of a filter: its WHERE clause (with '?' for each of `params`), order and limit.
struct Selection {
    // Always true, so that Add can begin each condition with AND: a lone `since` gives "1 = 1 AND
    // received_at >= ?".
    std::string where = "1 = 1";
    std::vector<SqlParam> params;
    bool newestFirst = false;
    std::optional<std::int64_t> limit;

    // Placeholders are matched to `params` by position, so a condition holds exactly one '?' and
    // is added together with its value.
    void Add(std::string condition, SqlParam param) {
        where += " AND " + condition;
        params.push_back(param);
    }

    // "SELECT id... FROM submissions WHERE ... ORDER BY ... LIMIT ..." with the given columns.
    std::string Sql(std::string_view columns) const {
        std::string sql = "SELECT " + std::string(columns) + " FROM submissions WHERE " + where + " ORDER BY id" +
                          (newestFirst ? " DESC" : "");
        // A negative limit becomes 0 and selects nothing.
        if (limit) sql += " LIMIT " + std::to_string(std::max<std::int64_t>(*limit, 0));
        return sql;
    }
};

DeliveryState StateOf(const std::string& name) {
    std::optional<DeliveryState> state = ParseState(name);
    if (!state) throw StoreError("the store holds a submission of an unknown state '" + name + "'");
    return *state;
}

class SqlArchive final : public SubmissionArchive {
public:
    explicit SqlArchive(std::unique_ptr<SqlConnection> connection) : db_(std::move(connection)) {}

    // A store already at the current version returns after one look, with no lock and no
    // transaction.
    void Prepare(StoreOpening opening) {
        int version = openedAt_ = Version();
        if (version == kStoreSchemaVersion) return;
        if (std::string refusal = SchemaRefusal(version, opening); !refusal.empty()) throw StoreError(refusal);
        db_->SchemaTransaction([&] {
            // Read again under the schema lock, since the first look was made without it. If
            // another run has finished the work, `found` is already the current version, the loop
            // below runs no step and openedAt_ holds that version.
            int found = openedAt_ = Version();  // another run may have made it meanwhile
            if (std::string refusal = SchemaRefusal(found, opening); !refusal.empty()) throw StoreError(refusal);
            for (int step = found + 1; step <= kStoreSchemaVersion; ++step) {
                for (std::string_view statement : SchemaStep(step)) db_->Run(db_->SchemaSql(statement));
            }
            db_->Run("UPDATE formgate_schema SET version = ?", {std::int64_t{kStoreSchemaVersion}});
        });
    }

    std::int64_t Add(const Submission& submission) override {
        std::int64_t id = 0;
        // Lower-cased here as in RemoveByEmail, whose comparison is exact.
        const std::string email = platform::AsciiLower(submission.email);
        db_->Transaction([&] {
            // Run rather than Send, because the field and file rows need the new id.
            db_->Run("INSERT INTO submissions (received_at, receipt, form, referrer, client_address, email, message_id, "
                     "state, file_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
                     {submission.time, submission.receipt, submission.form, submission.referrer,
                      submission.clientAddress, email, submission.messageId, StateName(submission.state),
                      static_cast<std::int64_t>(submission.files.size())},
                     [&](const SqlRow& row) { id = row.Int(0); });
            InsertFields(id, submission.fields);
            // Declared inside the body because a transaction that lost a race runs it again, and
            // positions must then start from 0 once more.
            std::int64_t position = 0;
            for (const StoredFile& file : submission.files) {
                // An unreadable file throws out of the body, which rolls back the submission and
                // its fields too. The size stored is that of the bytes actually read.
                KeptFile kept = ReadKeptFile(file.contentPath);
                db_->Send("INSERT INTO submission_files (submission_id, position, field, name, type, size, sha256, "
                         "content) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                         {id, position++, file.field, file.name, file.type, static_cast<std::int64_t>(kept.bytes.size()),
                          kept.sha256, SqlBlob{kept.bytes}});
            }
        });
        return id;
    }

    void SetState(std::int64_t id, DeliveryState state) override {
        db_->Transaction(
            [&] {
                // Only a pending submission changes; one already settled, or an unknown id, is
                // left alone without an error. With the relaxed commit a server crash may lose the
                // latest change, and the submission then still reads as pending.
                db_->Send("UPDATE submissions SET state = ? WHERE id = ? AND state = 'pending'", {StateName(state), id});
            },
            Durability::kRelaxed);
    }

    std::int64_t NextReceipt(std::int64_t first) override {
        std::int64_t number = first;
        db_->Transaction([&] {
            // With `first` 1000 and no row yet, 1001 is stored and 1000 returned; the next call
            // stores 1002 and returns 1001, whatever its `first`. Being one statement, it gives
            // two runs at once different numbers.
            db_->Run("INSERT INTO receipt_counter (id, next_number) VALUES (1, ?) ON CONFLICT (id) DO UPDATE SET "
                     "next_number = receipt_counter.next_number + 1 RETURNING next_number - 1",
                     {first + 1}, [&](const SqlRow& row) { number = row.Int(0); });
        });
        return number;
    }

    // Reserves nothing: another run may take the number before the caller does. Without a counter
    // row the answer is `first`.
    std::int64_t PeekReceipt(std::int64_t first) override {
        std::int64_t number = first;
        db_->Run("SELECT next_number FROM receipt_counter WHERE id = 1", {},
                 [&](const SqlRow& row) { number = row.Int(0); });
        return number;
    }

    RateVerdict Admit(std::string_view client, int count, int seconds, std::int64_t now) override {
        RateVerdict verdict{false, 0};
        db_->Transaction([&] {
            // Held until the transaction ends, and so taken before counting: otherwise two
            // requests of one client could both see the last free place and both be accepted.
            db_->LockRateClient(client);
            db_->Send("DELETE FROM rate_counts WHERE client = ? AND counted_at <= ?",
                     {client, now - std::int64_t{seconds}});
            std::int64_t counted = 0;
            std::int64_t oldest = now;
            db_->Run("SELECT count(*), coalesce(min(counted_at), 0) FROM rate_counts WHERE client = ?", {client},
                     [&](const SqlRow& row) {
                         counted = row.Int(0);
                         oldest = row.Int(1);
                     });
            verdict = {counted < count, 0};
            if (verdict.accepted) {
                db_->Send("INSERT INTO rate_counts (client, counted_at) VALUES (?, ?)", {client, now});
            } else {
                // With count 3, seconds 60 and now 1000, rows at 950, 970 and 990 refuse the
                // request and give 950 + 60 - 1000 = 10; at 1010 the row of 950 is deleted and a
                // place is free. A refusal adds no row. The floor of 1 serves a count of 0, where
                // no row exists and `oldest` is 0.
                verdict.retryAfterSeconds = static_cast<int>(std::max<std::int64_t>(oldest + seconds - now, 1));
            }
        });
        return verdict;
    }

    void ForEach(const SubmissionFilter& filter, const std::function<void(const Submission&)>& visit) override {
        Select(SelectionOf(filter), visit);
    }

    // The limit counts submissions, not names, as it sits in the inner selection. Id and position
    // are merged into one sort key: position 3 of submission 2 gives 2097155, above every key of
    // submission 1 as long as positions stay below 1048576. Newest first subtracts the position,
    // so that descending order still puts earlier fields first.
    std::vector<std::string> FieldNames(const SubmissionFilter& filter) override {
        Selection selection = SelectionOf(filter);
        // Where a name first appears in the selection's order: its submission, then its place in it.
        const char* first = selection.newestFirst ? "MAX(f.submission_id * 1048576 - f.position) DESC"
                                                  : "MIN(f.submission_id * 1048576 + f.position)";
        std::vector<std::string> names;
        db_->Stream("SELECT f.name FROM submission_fields f JOIN (" + selection.Sql("id") +
                        ") s ON s.id = f.submission_id WHERE f.directive = 0 GROUP BY f.name ORDER BY " + first,
                    selection.params, [&](const SqlRow& row) { names.push_back(row.Text(0)); });
        return names;
    }

    std::optional<Submission> Find(std::int64_t id) override {
        Selection selection;
        selection.Add("id = ?", id);
        std::optional<Submission> found;
        Select(selection, [&](const Submission& submission) { found = submission; });
        return found;
    }

    bool FileContent(std::int64_t id, const std::string& name,
                     const std::function<void(std::string_view)>& write) override {
        bool found = false;
        // Of several files with the same name the first by position is given. `write` is called
        // once with the whole content, also for an empty file, and its view ends with the call.
        db_->Run("SELECT content FROM submission_files WHERE submission_id = ? AND name = ? ORDER BY position LIMIT 1",
                 {id, name}, [&](const SqlRow& row) {
                     found = true;
                     write(row.Text(0));
                 });
        return found;
    }

    std::int64_t SetStateByMessageId(const std::string& messageId, DeliveryState state) override {
        // An empty id would match every submission stored without one. Unlike SetState, this
        // replaces any earlier state.
        if (messageId.empty()) return 0;
        return CountingWrite("UPDATE submissions SET state = ? WHERE message_id = ? RETURNING id",
                             {StateName(state), messageId});
    }

    void Renew(std::int64_t id, const std::string& messageId) override {
        db_->Transaction([&] {
            // Back to pending, without which SetState would leave the submission as it was.
            db_->Send("UPDATE submissions SET message_id = ?, state = 'pending' WHERE id = ?", {messageId, id});
        });
    }

    std::int64_t RemoveOlderThan(std::int64_t time) override {
        return CountingWrite("DELETE FROM submissions WHERE received_at < ? RETURNING id", {time});
    }

    std::int64_t RemoveByEmail(const std::string& address) override {
        const std::string email = platform::AsciiLower(address);
        // Without this, an empty address would delete every submission that has no email.
        if (email.empty()) return 0;
        return CountingWrite("DELETE FROM submissions WHERE email = ? RETURNING id", {email});
    }

    void ForgetRateCountsBefore(std::int64_t time) override {
        // Admit clears old rows only for the client it is asked about; this also clears those of
        // clients that never return.
        db_->Transaction([&] { db_->Send("DELETE FROM rate_counts WHERE counted_at < ?", {time}); });
    }

    int OpenedAtVersion() const override { return openedAt_; }

    SchemaState Schema() override {
        SchemaState state{Version(), 0};
        // At version 0 there may be no submissions table to count.
        if (state.version > 0) {
            db_->Run("SELECT count(*) FROM submissions", {}, [&](const SqlRow& row) { state.submissions = row.Int(0); });
        }
        return state;
    }

private:
    // The fields, many to a statement: a round trip to the server costs more than a row.
    void InsertFields(std::int64_t id, const std::vector<StoredField>& fields) {
        // 250 fields make statements of 100, 100 and 50 rows, while `i` runs on from 0 to 249, so
        // positions stay unbroken. No fields, no statement.
        constexpr std::size_t kRowsPerStatement = 100;
        for (std::size_t first = 0; first < fields.size(); first += kRowsPerStatement) {
            const std::size_t rows = std::min(kRowsPerStatement, fields.size() - first);
            std::string sql = "INSERT INTO submission_fields (submission_id, position, name, value, directive) VALUES ";
            std::vector<SqlParam> params;
            for (std::size_t i = first; i < first + rows; ++i) {
                sql += i == first ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
                params.insert(params.end(), {id, static_cast<std::int64_t>(i), std::string_view(fields[i].name),
                                             std::string_view(fields[i].value),
                                             std::int64_t{fields[i].directive ? 1 : 0}});
            }
            db_->Send(sql, params);
        }
    }

    int Version() {
        std::int64_t tables = 0;
        db_->Run(db_->SchemaTableCountSql(), {}, [&](const SqlRow& row) { tables = row.Int(0); });
        // Asked first because selecting from a missing table is an error, which would also spoil a
        // transaction under way.
        if (tables == 0) return 0;
        std::int64_t version = 0;
        db_->Run("SELECT version FROM formgate_schema", {}, [&](const SqlRow& row) { version = row.Int(0); });
        return static_cast<int>(version);
    }

    // The text parameters are views into the filter's strings, so the filter must outlive the
    // selection. `since` is inclusive and `until` exclusive, so adjoining periods share no
    // submission.
    Selection SelectionOf(const SubmissionFilter& filter) const {
        Selection selection;
        if (filter.since) selection.Add("received_at >= ?", *filter.since);
        if (filter.until) selection.Add("received_at < ?", *filter.until);
        if (!filter.form.empty()) selection.Add("form = ?", filter.form);
        if (filter.state) selection.Add("state = ?", StateName(*filter.state));
        if (!filter.search.empty()) {
            // EXISTS keeps one row per submission however many of its fields match, so the limit
            // still counts submissions.
            selection.Add("EXISTS (SELECT 1 FROM submission_fields sf WHERE sf.submission_id = submissions.id AND " +
                              db_->ContainsSql("sf.value") + ")",
                          filter.search);
        }
        selection.newestFirst = filter.newestFirst;
        selection.limit = filter.limit;
        return selection;
    }

    // Each submission of the selection with its fields (one row each, joined) and its files.
    void Select(const Selection& selection, const std::function<void(const Submission&)>& visit) {
        const std::string order = selection.newestFirst ? " DESC" : "";
        // The limit applies inside the subquery, before the join multiplies rows. The outer ORDER
        // BY repeats the direction and keeps the rows of one submission together, which the
        // grouping below depends on.
        const std::string sql = "SELECT " + std::string(kSubmissionColumns) +
                                ", f.name, f.value, f.directive, CASE WHEN f.submission_id IS NULL THEN 0 ELSE 1 END "
                                "FROM (" +
                                selection.Sql("*") +
                                ") s LEFT JOIN submission_fields f ON f.submission_id = s.id ORDER BY s.id" + order +
                                ", f.position";
        std::optional<Submission> current;
        std::int64_t fileCount = 0;
        auto finish = [&] {
            if (!current) return;
            if (fileCount > 0) ReadFiles(*current);
            visit(*current);
        };
        db_->Stream(sql, selection.params, [&](const SqlRow& row) {
            std::int64_t id = row.Int(0);
            // A new id means the previous submission is complete. Submission 7 with two fields and
            // 8 with none give rows 7, 7, 8: the third row hands over 7, and the call after the
            // stream hands over 8.
            if (!current || current->id != id) {
                finish();
                current.emplace();
                current->id = id;
                current->time = row.Int(1);
                current->receipt = row.Text(2);
                current->form = row.Text(3);
                current->referrer = row.Text(4);
                current->clientAddress = row.Text(5);
                current->email = row.Text(6);
                current->messageId = row.Text(7);
                current->state = StateOf(row.Text(8));
                fileCount = row.Int(9);
            }
            // The left join gives a submission without fields one row of nulls, which must not
            // become a field with an empty name.
            if (row.Int(kFirstFieldColumn + 3) != 0) {
                current->fields.push_back({row.Text(kFirstFieldColumn), row.Text(kFirstFieldColumn + 1),
                                           row.Int(kFirstFieldColumn + 2) != 0});
            }
        });
        finish();
    }

    void ReadFiles(Submission& submission) {
        db_->Run("SELECT field, name, type, size, sha256 FROM submission_files WHERE submission_id = ? ORDER BY position",
                 {submission.id}, [&](const SqlRow& row) {
                     // The content is not loaded, and the last member stays empty; FileContent
                     // reads the bytes.
                     submission.files.push_back(
                         {row.Text(0), row.Text(1), row.Text(2), row.Int(3), row.Text(4), std::string()});
                 });
    }

    // A write whose statement returns one row per row it changed; how many.
    std::int64_t CountingWrite(std::string_view sql, std::initializer_list<SqlParam> params) {
        std::int64_t changed = 0;
        db_->Transaction([&] {
            // Reset on each run of the body, or rows counted before a lost race would be counted
            // twice.
            changed = 0;
            db_->Run(sql, params, [&](const SqlRow&) { ++changed; });
        });
        return changed;
    }

    std::unique_ptr<SqlConnection> db_;
    // The version found at opening, before any step was run; 0 when there was no schema.
    int openedAt_ = 0;
};

}  // namespace

std::unique_ptr<SubmissionArchive> OpenSqlArchive(std::unique_ptr<SqlConnection> connection, StoreOpening opening) {
    auto archive = std::make_unique<SqlArchive>(std::move(connection));
    // When this throws, the archive is destroyed and its connection with it.
    archive->Prepare(opening);
    return archive;
}
