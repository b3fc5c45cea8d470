/*
 * Implements the C table by rebuilding C++ values from the plain structs, calling the
 * SubmissionStore behind the handle and writing results through out pointers. StoreModuleTableFor
 * must run first, since it records the engine's opener that Open uses. Open then makes the handle,
 * the other functions take it, and Close ends it. Calls that can fail run inside Guarded, which
 * turns exceptions into a 0 and a text.
 */
#include "formgate/store/store_module.h"

#include <cstring>
#include <exception>
#include <vector>

#include "formgate/store/sql_archive.h"

namespace {

ModuleConnectionOpener gOpen = nullptr;  // the module's engine, set when its table is handed out

// What a StoreModuleStore pointer really points to; callers outside see only the opaque name.
struct OpenStore {
    std::unique_ptr<SubmissionStore> store;
};

std::string Text(const StoreModuleText& text) { return std::string(text.bytes, text.size); }

void SetError(StoreModuleError* error, const char* what) {
    // One byte is kept for the terminator: with a buffer of 1024, a message of 2000 bytes is cut
    // to 1023 and the zero goes to index 1023.
    std::size_t count = std::min(std::strlen(what), sizeof error->text - 1);
    std::memcpy(error->text, what, count);
    error->text[count] = '\0';
}

// Runs `work`, turning whatever it throws into the error text; 1 when it worked.
template <typename Work>
int Guarded(StoreModuleError* error, Work&& work) noexcept {
    try {
        work();
        return 1;
    } catch (const std::exception& failure) {
        SetError(error, failure.what());
    } catch (...) {
        // Catches thrown values that do not derive from std::exception, which would otherwise end
        // the program at the noexcept.
        SetError(error, "the store failed for an unknown reason");
    }
    return 0;
}

// Copies every text, so the result no longer depends on the caller's memory.
Submission SubmissionOf(const StoreModuleSubmission& in) {
    Submission submission;
    submission.time = in.time;
    submission.receipt = Text(in.receipt);
    submission.form = Text(in.form);
    submission.referrer = Text(in.referrer);
    submission.clientAddress = Text(in.clientAddress);
    submission.email = Text(in.email);
    submission.messageId = Text(in.messageId);
    submission.state = static_cast<DeliveryState>(in.state);
    for (std::size_t i = 0; i < in.fieldCount; ++i) {
        submission.fields.push_back({Text(in.fields[i].name), Text(in.fields[i].value), in.fields[i].directive != 0});
    }
    for (std::size_t i = 0; i < in.fileCount; ++i) {
        const StoreModuleFile& file = in.files[i];
        // The 0 and {} fill members the C struct does not carry; the content is named by its path.
        submission.files.push_back({Text(file.field), Text(file.name), Text(file.type), 0, {}, Text(file.contentPath)});
    }
    return submission;
}

StoreModuleStore* Open(StoreModuleText location, StoreModuleText password, int opening, StoreModuleError* error) {
    OpenStore* opened = nullptr;
    Guarded(error, [&] {
        const auto how = static_cast<StoreOpening>(opening);
        // If connecting or the schema check throws, the assignment never happens and the null
        // pointer reports the failure.
        opened = new OpenStore{OpenSqlArchive(gOpen(Text(location), Text(password), how), how)};
    });
    return reinterpret_cast<StoreModuleStore*>(opened);
}

SubmissionStore& StoreOf(StoreModuleStore* store) { return *reinterpret_cast<OpenStore*>(store)->store; }

// Deleting the OpenStore destroys the archive with it; a null handle does nothing.
void Close(StoreModuleStore* store) { delete reinterpret_cast<OpenStore*>(store); }

int Add(StoreModuleStore* store, const StoreModuleSubmission* submission, std::int64_t* id, StoreModuleError* error) {
    return Guarded(error, [&] { *id = StoreOf(store).Add(SubmissionOf(*submission)); });
}

int SetState(StoreModuleStore* store, std::int64_t id, int state, StoreModuleError* error) {
    return Guarded(error, [&] { StoreOf(store).SetState(id, static_cast<DeliveryState>(state)); });
}

int SetStateByMessageId(StoreModuleStore* store, StoreModuleText messageId, int state, std::int64_t* changed,
                        StoreModuleError* error) {
    return Guarded(error, [&] {
        *changed = StoreOf(store).SetStateByMessageId(Text(messageId), static_cast<DeliveryState>(state));
    });
}

int Receipt(StoreModuleStore* store, std::int64_t first, int advance, std::int64_t* number, StoreModuleError* error) {
    // The out value is written only after the store call succeeds, so a failure leaves the
    // caller's number as it was.
    return Guarded(error, [&] {
        *number = advance != 0 ? StoreOf(store).NextReceipt(first) : StoreOf(store).PeekReceipt(first);
    });
}

int Admit(StoreModuleStore* store, StoreModuleText client, int count, int seconds, std::int64_t now, int* accepted,
          int* retryAfterSeconds, StoreModuleError* error) {
    return Guarded(error, [&] {
        RateVerdict verdict = StoreOf(store).Admit(Text(client), count, seconds, now);
        *accepted = verdict.accepted ? 1 : 0;
        *retryAfterSeconds = verdict.retryAfterSeconds;
    });
}

// Filled by position, so the order must match the members of StoreModuleTable.
constexpr StoreModuleTable kTable{Open, Close, Add, SetState, SetStateByMessageId, Receipt, Admit};

}  // namespace

const StoreModuleTable* StoreModuleTableFor(ModuleConnectionOpener open) {
    // Set before the table is returned, so Open never finds it null.
    gOpen = open;
    return &kTable;
}
