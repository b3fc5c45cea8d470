/*
 * Reads and edits INI text line by line. The readers load the whole file, split it and have Parse
 * sort each line into section, key or other. Locate finds the key for both Lookup and
 * SetProfileValue, so reading and writing agree on which line counts. WriteProfileString loads the
 * old content, lets SetProfileValue change it in memory and hands the result to ReplaceFile. No
 * content is kept between calls.
 */
#include "platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/ascii.h"
#include "platform/directories.h"
#include "platform/durable_file.h"
#include "platform/temp_file.h"
#include "platform/text_limit.h"

namespace platform {

namespace {

// The carriage return is a blank here, so CRLF files give the same names and values.
constexpr std::string_view kBlanks = " \t\r";
constexpr mode_t kNewFileMode = 0644;

std::string_view Trim(std::string_view text) {
    std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// One line of the file as the reader sees it.
struct ParsedLine {
    enum Kind { kOther, kSection, kKey } kind = kOther;
    std::string_view name;   // section or key name
    std::string_view value;  // key value, blanks and quotes removed
};

// The views in the result point into the line, which must outlive them. A ';' starts a comment at
// the front alone: in "a=1 ;x" the value is "1 ;x".
ParsedLine Parse(std::string_view line) {
    std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';') return {};
    if (text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) return {};
        return {ParsedLine::kSection, Trim(text.substr(1, close - 1)), {}};
    }
    // The first '=' splits, so "a=b=c" is key "a" with value "b=c".
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {};
    std::string_view value = Trim(text.substr(equals + 1));
    // The size check keeps a lone quote from being taken for both ends of a pair. Blanks inside
    // the quotes stay, as they were trimmed outside them before.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return {ParsedLine::kKey, Trim(text.substr(0, equals)), value};
}

// A final line counts with or without its newline. A carriage return stays on its line, so that
// SetProfileValue can write it back.
std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Plain reads, no streams: formgate reads its settings on every request, and the stream
// library's start-up (locales) would cost more than the read. A page of buffer holds a usual
// settings file whole, without reaching deep into the stack.
bool ReadWholeFile(const std::string& path, std::string& content) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    content.clear();
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return ok;
}

// Where the key sits in the lines: the key's own line, or (key absent) the section's line and the
// line after which a new key goes.
struct KeyPlace {
    // SIZE_MAX means not found, here and in the two below.
    std::size_t keyLine = SIZE_MAX;
    std::size_t sectionLine = SIZE_MAX;
    std::size_t lastLineOfSection = SIZE_MAX;
};

KeyPlace Locate(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
    KeyPlace place;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ParsedLine parsed = Parse(lines[i]);
        if (parsed.kind == ParsedLine::kSection) {
            // Once the section has been found, a later one of the same name ends it like a
            // different section, so its keys are not seen.
            inSection = place.sectionLine == SIZE_MAX && EqualsIgnoreCase(parsed.name, section);
            if (inSection) place.sectionLine = place.lastLineOfSection = i;
            continue;
        }
        if (!inSection) continue;
        // Blank lines do not move the mark, so a new key lands above the gap before the next
        // section: with "[a]", "x=1", "", "[b]" the mark stays at 1 and the key goes in at 2.
        if (!Trim(lines[i]).empty()) place.lastLineOfSection = i;
        if (parsed.kind == ParsedLine::kKey && EqualsIgnoreCase(parsed.name, key)) {
            place.keyLine = i;
            return place;
        }
    }
    return place;
}

bool Lookup(const std::string& path, std::string_view section, std::string_view key, std::string& value) {
    std::string content;
    // A file that cannot be read counts as one without the key, so the callers use their fallback.
    if (!ReadWholeFile(path, content)) return false;
    std::vector<std::string> lines = SplitLines(content);
    KeyPlace place = Locate(lines, section, key);
    if (place.keyLine == SIZE_MAX) return false;
    value = std::string(Parse(lines[place.keyLine]).value);
    return true;
}

std::string SystemError(const std::string& what, const std::string& path) {
    return "could not " + what + " '" + path + "': " + std::strerror(errno);
}

}  // namespace

std::string ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback) {
    std::string value;
    if (!Lookup(path, section, key, value)) value = fallback;
    return CutText(value, kMaxPath);
}

int ReadProfileInt(const std::string& path, std::string_view section, std::string_view key, int fallback) {
    std::string value;
    if (!Lookup(path, section, key, value)) return fallback;
    return LeadingInt(value);
}

std::string SetProfileValue(const std::string& content, std::string_view section, std::string_view key,
                            std::string_view value) {
    std::vector<std::string> lines = SplitLines(content);
    // The first line decides the line end of added lines; a changed line keeps its own.
    const bool crlf = !lines.empty() && !lines.front().empty() && lines.front().back() == '\r';
    const std::string ending = crlf ? "\r" : "";
    std::string keyLine = std::string(key) + "=" + std::string(value) + ending;

    KeyPlace place = Locate(lines, section, key);
    if (place.keyLine != SIZE_MAX) {
        std::string_view old = lines[place.keyLine];
        std::size_t equals = old.find('=');
        std::string oldEnding = !old.empty() && old.back() == '\r' ? "\r" : "";
        // The text up to the '=' stays as written and what follows goes, blanks and quotes
        // included: "Port = 80" set to 90 becomes "Port =90".
        lines[place.keyLine] = std::string(old.substr(0, equals + 1)) + std::string(value) + oldEnding;
    } else if (place.sectionLine != SIZE_MAX) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.lastLineOfSection + 1), keyLine);
    } else {
        lines.push_back("[" + std::string(section) + "]" + ending);
        lines.push_back(keyLine);
    }

    std::string updated;
    // A last line without a newline gets one here.
    for (const std::string& line : lines) updated += line + "\n";
    return updated;
}

std::vector<ProfileEntry> ReadProfileSection(const std::string& path, std::string_view section) {
    // Only the first section of the name counts, as for a single key.
    for (ProfileSection& found : ReadProfileSections(path)) {
        // The list is a temporary of this loop, so its entries can be moved out instead of copied.
        if (EqualsIgnoreCase(found.name, section)) return std::move(found.entries);
    }
    return {};
}

std::vector<ProfileSection> ReadProfileSections(const std::string& path) {
    std::vector<ProfileSection> sections;
    std::string content;
    if (!ReadWholeFile(path, content)) return sections;
    for (const std::string& line : SplitLines(content)) {
        ParsedLine parsed = Parse(line);
        if (parsed.kind == ParsedLine::kSection) {
            sections.push_back({std::string(parsed.name), {}});
        } else if (!sections.empty() && parsed.kind == ParsedLine::kKey) {
            // Keys above the first section belong to none and are left out.
            sections.back().entries.push_back({std::string(parsed.name), std::string(parsed.value)});
        }
    }
    return sections;
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, std::string& error) {
    // A link is followed, so the file it names is the one replaced.
    const std::string target = ResolveLinks(path);

    // Stays empty for a missing file, which then becomes just the section and the key.
    std::string content;
    mode_t mode = kNewFileMode;
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) {
        // Going on without the old content would replace the file with a single key and lose the
        // rest.
        if (!ReadWholeFile(target, content)) {
            error = SystemError("read", target);
            return false;
        }
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        // A file that may exist but cannot be examined is not taken for a missing one.
        error = SystemError("examine", target);
        return false;
    }

    return ReplaceFile(target, SetProfileValue(content, section, key, value), mode, "ini", error);
}

}  // namespace platform
