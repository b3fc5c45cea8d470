// The Store setting: "sqlite:PATH" (a database file on this machine) or "postgresql:CONNINFO"
// (a libpq connection string or URI). The password of a PostgreSQL store comes from
// StorePasswordFile, never from here; a password written into the connection string anyway is
// shown masked wherever the setting is shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class StoreKind { kSqlite, kPostgresql };

struct StoreTarget {
    StoreKind kind;
    std::string location;  // the path, or the connection string
};

// The target a Store value names; nullopt when it names neither kind or nothing after the colon.
std::optional<StoreTarget> ParseStoreTarget(std::string_view setting);

// The setting as it may be shown: every password in it replaced by "****".
std::string ShownStoreSetting(std::string_view setting);
