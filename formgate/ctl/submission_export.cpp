#include "formgate/ctl/submission_export.h"

#include <ctime>
#include <unordered_map>

#include "formgate/flow/json_answer.h"
#include "platform/ascii.h"
#include "platform/utc_time.h"
#include "platform/utf8_sequence.h"

namespace {

constexpr const char* kFixed[] = {"id",       "time",           "form",      "status", "receipt", "email",
                                  "referrer", "client_address", "message_id"};
constexpr const char* kAttachments = "attachments";

// Valid UTF-8 as it is; any other byte as the Latin-1 character of its value.
std::string Utf8Text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (std::size_t length = platform::Utf8SequenceLength(text.substr(i)); length != 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return out;
}

// The value of a fixed column of a submission.
std::string FixedValue(const Submission& s, std::string_view column) {
    if (column == "id") return std::to_string(s.id);
    if (column == "time") return platform::Rfc3339Utc(static_cast<std::time_t>(s.time));
    if (column == "form") return s.form;
    if (column == "status") return std::string(StateName(s.state));
    if (column == "receipt") return s.receipt;
    if (column == "email") return s.email;
    if (column == "referrer") return s.referrer;
    if (column == "client_address") return s.clientAddress;
    return s.messageId;
}

std::string AttachmentNames(const Submission& s) {
    std::string names;
    for (const StoredFile& file : s.files) names += (names.empty() ? "" : "; ") + file.name;
    return names;
}

bool IsFixed(std::string_view column) {
    for (const char* fixed : kFixed) {
        if (column == fixed) return true;
    }
    return false;
}

// A chosen column: a fixed one (by its lower-case name), the attachments, or a field.
struct Column {
    enum class Kind { kFixed, kAttachments, kField } kind;
    std::string name;  // lower case for the first two, as the form named it for a field
};

std::vector<Column> ColumnsOf(SubmissionArchive& archive, const SubmissionFilter& filter,
                              const std::vector<std::string>& chosen) {
    std::vector<Column> columns;
    auto add = [&](const std::string& name) {
        const std::string lower = platform::AsciiLower(name);
        if (IsFixed(lower)) {
            columns.push_back({Column::Kind::kFixed, lower});
        } else if (lower == kAttachments) {
            columns.push_back({Column::Kind::kAttachments, lower});
        } else {
            columns.push_back({Column::Kind::kField, name});
        }
    };
    if (!chosen.empty()) {
        for (const std::string& name : chosen) add(name);
        return columns;
    }
    for (const char* fixed : kFixed) add(fixed);
    for (const std::string& name : archive.FieldNames(filter)) columns.push_back({Column::Kind::kField, name});
    columns.push_back({Column::Kind::kAttachments, kAttachments});
    return columns;
}

class CsvWriter {
public:
    CsvWriter(std::FILE* out, std::vector<Column> columns) : out_(out), columns_(std::move(columns)) {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i].kind == Column::Kind::kField) fieldColumn_[platform::AsciiUpper(columns_[i].name)] = i;
        }
        std::string line;
        for (std::size_t i = 0; i < columns_.size(); ++i) line += (i ? "," : "") + CsvCell(columns_[i].name);
        Write(line);
    }

    void Add(const Submission& s) {
        cells_.assign(columns_.size(), std::string());
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i].kind == Column::Kind::kFixed) cells_[i] = FixedValue(s, columns_[i].name);
            if (columns_[i].kind == Column::Kind::kAttachments) cells_[i] = AttachmentNames(s);
        }
        for (const StoredField& field : s.fields) {
            auto found = fieldColumn_.find(field.name);
            if (found == fieldColumn_.end()) found = fieldColumn_.find(platform::AsciiUpper(field.name));
            if (found != fieldColumn_.end()) cells_[found->second] = field.value;
        }
        std::string line;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (i) line += ',';
            line += CsvCell(cells_[i]);
        }
        Write(line);
    }

private:
    void Write(const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), out_);
        std::fputs("\r\n", out_);
    }

    std::FILE* out_;
    std::vector<Column> columns_;
    std::unordered_map<std::string, std::size_t> fieldColumn_;  // upper-case field name -> column
    std::vector<std::string> cells_;
};

// One submission as a JSON object, with only the chosen keys when `columns` is not all.
std::string JsonObject(const Submission& s, const std::vector<Column>& columns, bool all) {
    auto chosen = [&](Column::Kind kind, std::string_view name) {
        if (all) return true;
        for (const Column& column : columns) {
            if (column.kind == kind &&
                (kind == Column::Kind::kField ? platform::EqualsIgnoreCase(column.name, name) : column.name == name)) {
                return true;
            }
        }
        return false;
    };
    std::string json = "{";
    bool first = true;
    auto key = [&](std::string_view name) {
        json += (first ? "" : ",") + JsonString(name) + ":";
        first = false;
    };
    for (const char* fixed : kFixed) {
        if (!chosen(Column::Kind::kFixed, fixed)) continue;
        key(fixed);
        json += std::string_view(fixed) == "id" ? std::to_string(s.id) : JsonString(FixedValue(s, fixed));
    }
    for (bool directives : {false, true}) {
        std::string members;
        for (const StoredField& field : s.fields) {
            if (field.directive != directives || !chosen(Column::Kind::kField, field.name)) continue;
            members += (members.empty() ? "" : ",") + JsonString(field.name) + ":" + JsonString(field.value);
        }
        if (all || !members.empty()) {
            key(directives ? "directives" : "fields");
            json += "{" + members + "}";
        }
    }
    if (chosen(Column::Kind::kAttachments, kAttachments)) {
        key(kAttachments);
        json += "[";
        for (std::size_t i = 0; i < s.files.size(); ++i) {
            const StoredFile& file = s.files[i];
            json += std::string(i ? "," : "") + "{\"field\":" + JsonString(file.field) + ",\"name\":" +
                    JsonString(file.name) + ",\"type\":" + JsonString(file.type) +
                    ",\"size\":" + std::to_string(file.size) + ",\"sha256\":" + JsonString(file.sha256) + "}";
        }
        json += "]";
    }
    return json + "}";
}

}  // namespace

std::optional<ExportFormat> ParseExportFormat(std::string_view name) {
    if (name == "csv") return ExportFormat::kCsv;
    if (name == "json") return ExportFormat::kJson;
    if (name == "ndjson") return ExportFormat::kNdjson;
    return std::nullopt;
}

std::vector<std::string> FixedExportColumns() {
    std::vector<std::string> columns(std::begin(kFixed), std::end(kFixed));
    columns.push_back(kAttachments);
    return columns;
}

std::string CsvCell(std::string_view text) {
    std::string cell = Utf8Text(text);
    if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@' || cell[0] == '\t' ||
                          cell[0] == '\r')) {
        cell.insert(0, 1, '\'');
    }
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::int64_t ExportSubmissions(SubmissionArchive& archive, SubmissionFilter filter, ExportFormat format,
                               const std::vector<std::string>& chosen, std::FILE* out) {
    filter.newestFirst = false;
    const std::vector<Column> columns = ColumnsOf(archive, filter, chosen);
    std::int64_t count = 0;
    if (format == ExportFormat::kCsv) {
        CsvWriter csv(out, columns);
        archive.ForEach(filter, [&](const Submission& s) {
            csv.Add(s);
            ++count;
        });
        return count;
    }
    const bool array = format == ExportFormat::kJson;
    if (array) std::fputs("[", out);
    archive.ForEach(filter, [&](const Submission& s) {
        const std::string object = JsonObject(s, columns, chosen.empty());
        if (array) std::fputs(count ? ",\n" : "\n", out);
        std::fwrite(object.data(), 1, object.size(), out);
        if (!array) std::fputc('\n', out);
        ++count;
    });
    if (array) std::fputs(count ? "\n]\n" : "]\n", out);
    return count;
}
