// formgate's OpenSubmissionStore: the same stores, from the module of the engine the target names,
// opened on the first use of a store, so that a run without one never loads libsqlite3 or libpq.
// formgatectl and the tests link the engines themselves instead (archive_open.cpp).
#include <vector>

#include "formgate/store/store_error.h"
#include "formgate/store/store_module_table.h"
#include "formgate/store/submission_store.h"
#include "platform/loadable_module.h"
#include "platform/module_directories.h"

namespace {

// Borrows the string's bytes without copying, so the string must outlive the call it is passed to.
// The length goes along, so a zero byte inside the text does not end it.
StoreModuleText TextOf(const std::string& text) { return {text.data(), text.size()}; }

// Turns each call into C types, passes it through the module's table and throws StoreError when
// the answer is 0. It owns the open store, while the table stays the module's.
class ModuleStore final : public SubmissionStore {
public:
    ModuleStore(const StoreModuleTable& table, StoreModuleStore* store) : table_(table), store_(store) {}
    // The module allocated the store, so the module has to free it.
    ~ModuleStore() override { table_.close(store_); }
    // A copy would close the same store a second time.
    ModuleStore(const ModuleStore&) = delete;
    ModuleStore& operator=(const ModuleStore&) = delete;

    std::int64_t Add(const Submission& submission) override {
        // These arrays and the texts they point to belong to this call; the module copies them
        // into its own Submission before it stores anything.
        std::vector<StoreModuleField> fields;
        for (const StoredField& field : submission.fields) {
            fields.push_back({TextOf(field.name), TextOf(field.value), field.directive ? 1 : 0});
        }
        std::vector<StoreModuleFile> files;
        for (const StoredFile& file : submission.files) {
            // A file crosses as the path of its content, not as its bytes.
            files.push_back({TextOf(file.field), TextOf(file.name), TextOf(file.type), TextOf(file.contentPath)});
        }
        // Filled by position, and the six texts share one type, so a swapped pair would still
        // compile. The array pointers are taken only now because push_back may move the elements.
        const StoreModuleSubmission in{submission.time,
                                       TextOf(submission.receipt),
                                       TextOf(submission.form),
                                       TextOf(submission.referrer),
                                       TextOf(submission.clientAddress),
                                       TextOf(submission.email),
                                       TextOf(submission.messageId),
                                       static_cast<int>(submission.state),
                                       fields.data(),
                                       fields.size(),
                                       files.data(),
                                       files.size()};
        std::int64_t id = 0;
        Check(table_.add(store_, &in, &id, &error_));
        return id;
    }

    void SetState(std::int64_t id, DeliveryState state) override {
        // The state crosses as its number and is cast back in the module, so both sides must be
        // built with the same DeliveryState values.
        Check(table_.setState(store_, id, static_cast<int>(state), &error_));
    }

    std::int64_t SetStateByMessageId(const std::string& messageId, DeliveryState state) override {
        std::int64_t changed = 0;
        Check(table_.setStateByMessageId(store_, TextOf(messageId), static_cast<int>(state), &changed, &error_));
        return changed;
    }

    // Both receipt calls share one table entry; the flag 1 advances the counter, 0 only looks at
    // it.
    std::int64_t NextReceipt(std::int64_t first) override { return Receipt(first, 1); }
    std::int64_t PeekReceipt(std::int64_t first) override { return Receipt(first, 0); }

    RateVerdict Admit(std::string_view client, int count, int seconds, std::int64_t now) override {
        int accepted = 0;
        int retryAfter = 0;
        Check(table_.admit(store_, {client.data(), client.size()}, count, seconds, now, &accepted, &retryAfter,
                           &error_));
        return {accepted != 0, retryAfter};
    }

private:
    std::int64_t Receipt(std::int64_t first, int advance) {
        std::int64_t number = 0;
        Check(table_.receipt(store_, first, advance, &number, &error_));
        return number;
    }

    // Throws before the caller returns its result variable, so the initial 0 of a failed call is
    // never taken for an answer.
    void Check(int worked) const {
        if (worked == 0) throw StoreError(error_.text);
    }

    const StoreModuleTable& table_;
    StoreModuleStore* store_;
    // Each call reuses this buffer, and it means something only right after a call that returned
    // 0.
    StoreModuleError error_{};
};

}  // namespace

std::unique_ptr<SubmissionStore> OpenSubmissionStore(const StoreTarget& target, const std::string& password,
                                                     StoreOpening opening) {
    const bool sqlite = target.kind == StoreKind::kSqlite;
    std::string error;
    // The version is handed over so that a module with another table layout is refused instead of
    // called through the wrong struct.
    const auto* table = platform::OpenModule<StoreModuleTable>(
        sqlite ? kSqliteStoreModuleFile : kPostgresqlStoreModuleFile, platform::ModuleDirectories(),
        kStoreModuleVersion, error);
    if (table == nullptr) throw StoreError(std::string(sqlite ? "SQLite" : "PostgreSQL") + " store is not available: " + error);
    StoreModuleError failure{};
    // A null store is the one sign of failure here, as open returns no 1 or 0.
    StoreModuleStore* store = table->open(TextOf(target.location), TextOf(password), static_cast<int>(opening), &failure);
    if (store == nullptr) throw StoreError(failure.text);
    return std::make_unique<ModuleStore>(*table, store);
}
