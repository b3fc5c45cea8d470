#include "formgate/ctl/shown_text.h"

#include <cstdio>
#include <ctime>

#include "platform/utf8_sequence.h"

namespace {

void AppendEscaped(std::string& out, const char* format, unsigned value) {
    char escaped[12];
    std::snprintf(escaped, sizeof escaped, format, value);
    out += escaped;
}

// The number of characters of a UTF-8 text (what a terminal advances by, near enough).
std::size_t Characters(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

}  // namespace

std::string ShownText(std::string_view text, bool keepLines) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = platform::Utf8SequenceLength(text.substr(i));
            if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
                AppendEscaped(shown, "\\u%04x", static_cast<unsigned char>(text[i + 1]));  // a C1 control
            } else if (length != 0) {
                shown.append(text.substr(i, length));
            } else {
                AppendEscaped(shown, "\\x%02x", c);
                ++i;
                continue;
            }
            i += length;
            continue;
        }
        if (c == '\n') {
            shown += keepLines ? "\n" : "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscaped(shown, "\\x%02x", c);
        } else if (c == '\\') {
            shown += "\\\\";
        } else {
            shown += static_cast<char>(c);
        }
        ++i;
    }
    return shown;
}

std::string ShownCell(std::string_view text, std::size_t width) {
    std::string shown = ShownText(text);
    if (Characters(shown) <= width) return shown;
    std::string cut;
    std::size_t characters = 0;
    for (char c : shown) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > width - 3) break;
        cut += c;
    }
    return cut + "...";
}

std::string ShownTime(std::int64_t seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

std::optional<std::int64_t> ParseTime(std::string_view text, bool endOfIt) {
    std::tm utc{};
    int consumed = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &consumed) != 3) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(consumed);
    std::int64_t step = 86400;
    if (!rest.empty()) {
        if (rest[0] != 'T' && rest[0] != ' ') return std::nullopt;
        int more = 0;
        const std::string time(rest.substr(1));
        if (std::sscanf(time.c_str(), "%2d:%2d%n", &utc.tm_hour, &utc.tm_min, &more) != 2) return std::nullopt;
        step = 60;
        int seconds = 0;
        if (time.size() > static_cast<std::size_t>(more) && time[more] == ':') {
            int after = 0;
            if (std::sscanf(time.c_str() + more, ":%2d%n", &seconds, &after) != 1) return std::nullopt;
            more += after;
            step = 1;
        }
        utc.tm_sec = seconds;
        std::string_view zone = std::string_view(time).substr(more);
        if (!zone.empty() && zone != "Z") return std::nullopt;
    }
    if (utc.tm_mon < 1 || utc.tm_mon > 12 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 ||
        utc.tm_min > 59 || utc.tm_sec > 59) {
        return std::nullopt;
    }
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    const std::int64_t start = timegm(&utc);
    return endOfIt ? start + step : start;
}
