// The table of C functions of the store modules (formgate_store_sqlite_module.so,
// formgate_store_postgresql_module.so), through which formgate asks submission_store.h's
// questions without linking libsqlite3 or libpq: only C types cross it, so neither a C++ object
// nor an exception passes between a module's C++ runtime and the program's. Texts go in as
// pointer and length; a failure comes back as 0 with its sentence, cut to the buffer and
// always terminated.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr unsigned kStoreModuleVersion = 1;
inline constexpr const char* kSqliteStoreModuleFile = "formgate_store_sqlite_module.so";
inline constexpr const char* kPostgresqlStoreModuleFile = "formgate_store_postgresql_module.so";

struct StoreModuleText {
    const char* bytes;
    std::size_t size;
};

struct StoreModuleField {
    StoreModuleText name, value;
    int directive;  // 1 or 0
};

struct StoreModuleFile {
    StoreModuleText field, name, type, contentPath;
};

struct StoreModuleSubmission {
    std::int64_t time;
    StoreModuleText receipt, form, referrer, clientAddress, email, messageId;
    int state;  // a DeliveryState
    const StoreModuleField* fields;
    std::size_t fieldCount;
    const StoreModuleFile* files;
    std::size_t fileCount;
};

struct StoreModuleError {
    char text[1024];
};

struct StoreModuleStore;  // one open store, owned by the module

// Each function but close returns 1 when it worked, else 0 with the error filled in.
struct StoreModuleTable {
    StoreModuleStore* (*open)(StoreModuleText location, StoreModuleText password, int opening,
                              StoreModuleError* error);  // null on failure
    void (*close)(StoreModuleStore* store);
    int (*add)(StoreModuleStore* store, const StoreModuleSubmission* submission, std::int64_t* id,
               StoreModuleError* error);
    int (*setState)(StoreModuleStore* store, std::int64_t id, int state, StoreModuleError* error);
    int (*setStateByMessageId)(StoreModuleStore* store, StoreModuleText messageId, int state, std::int64_t* changed,
                               StoreModuleError* error);
    int (*receipt)(StoreModuleStore* store, std::int64_t first, int advance, std::int64_t* number,
                   StoreModuleError* error);
    int (*admit)(StoreModuleStore* store, StoreModuleText client, int count, int seconds, std::int64_t now,
                 int* accepted, int* retryAfterSeconds, StoreModuleError* error);
};
