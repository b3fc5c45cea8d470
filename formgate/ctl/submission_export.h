// `formgatectl submissions export`: the chosen submissions, oldest first, as CSV (RFC 4180, UTF-8,
// a header row, one column per field name across the selection), as one JSON array, or as one
// JSON object a line. Streamed: one submission is held at a time, whatever the selection's size.
// A CSV cell that a spreadsheet would take for a formula (it starts with =, +, -, @, a tab or a
// carriage return) is prefixed with ' ; bytes that are not UTF-8 are taken as Latin-1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formgate/store/submission_archive.h"

enum class ExportFormat { kCsv, kJson, kNdjson };

std::optional<ExportFormat> ParseExportFormat(std::string_view name);

// The columns every export has, before the fields: id, time, form, status, receipt, email,
// referrer, client_address, message_id; and attachments after them.
std::vector<std::string> FixedExportColumns();

// Writes them; `columns` empty: all. How many submissions were written.
std::int64_t ExportSubmissions(SubmissionArchive& archive, SubmissionFilter filter, ExportFormat format,
                               const std::vector<std::string>& columns, std::FILE* out);

// A CSV cell as written: made safe from formula injection, quoted when it must be.
std::string CsvCell(std::string_view text);
