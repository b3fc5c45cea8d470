/*
 * Holds the store's DDL as one constant list of statements per schema version and hands out the
 * list for a requested step. A list must run in its order: the version table is made before the
 * row that sets it to 0, and submissions before the two tables that reference it. The words in
 * braces are no SQL until SqlConnection::SchemaSql has spelled them.
 */
#include "formgate/store/sql_schema.h"

namespace {

// Version 1: the submissions, their fields (data and directives) and their files.
constexpr std::string_view kSubmissions[] = {
    "CREATE TABLE formgate_schema (version {INT} NOT NULL)",
    "INSERT INTO formgate_schema (version) VALUES (0)",
    "CREATE TABLE submissions (id {ID}, received_at {INT} NOT NULL, receipt {TEXT} NOT NULL, form {BYTES} NOT NULL, "
    "referrer {BYTES} NOT NULL, client_address {TEXT} NOT NULL, email {BYTES} NOT NULL, message_id {TEXT} NOT NULL, "
    "state {TEXT} NOT NULL, file_count {INT} NOT NULL)",
    "CREATE INDEX submissions_by_time ON submissions (received_at)",
    "CREATE INDEX submissions_by_message_id ON submissions (message_id)",
    "CREATE INDEX submissions_by_email ON submissions (email)",
    "CREATE TABLE submission_fields (submission_id {INT} NOT NULL REFERENCES submissions (id) ON DELETE CASCADE, "
    "position {INT} NOT NULL, name {BYTES} NOT NULL, value {BYTES} NOT NULL, directive {INT} NOT NULL, "
    "PRIMARY KEY (submission_id, position))",
    "CREATE TABLE submission_files (submission_id {INT} NOT NULL REFERENCES submissions (id) ON DELETE CASCADE, "
    "position {INT} NOT NULL, field {BYTES} NOT NULL, name {BYTES} NOT NULL, type {BYTES} NOT NULL, "
    "size {INT} NOT NULL, sha256 {TEXT} NOT NULL, content {BLOB} NOT NULL, PRIMARY KEY (submission_id, position))",
};

// Version 2: the state several web servers share, the receipt counter and the rate limit's counts.
constexpr std::string_view kSharedState[] = {
    "CREATE TABLE receipt_counter (id {INT} PRIMARY KEY, next_number {INT} NOT NULL)",
    "CREATE TABLE rate_counts (client {TEXT} NOT NULL, counted_at {INT} NOT NULL)",
    "CREATE INDEX rate_counts_by_client ON rate_counts (client, counted_at)",
    "CREATE INDEX rate_counts_by_time ON rate_counts (counted_at)",
};

// The position sets the version, so a new step goes at the end and the earlier ones keep their
// places.
constexpr std::span<const std::string_view> kSteps[] = {kSubmissions, kSharedState};
// Without this, raising the version alone would let SchemaStep read past the array.
static_assert(std::size(kSteps) == kStoreSchemaVersion, "one step per schema version");

}  // namespace

// Versions count from 1, the array from 0: version 2 yields kSteps[1], the shared state.
std::span<const std::string_view> SchemaStep(int version) { return kSteps[version - 1]; }
