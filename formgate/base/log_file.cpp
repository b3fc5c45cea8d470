#include "formgate/base/log_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "formgate/base/mail_job.h"
#include "platform/ascii.h"
#include "platform/text_limit.h"
#include "platform/tone.h"

namespace {

constexpr int kToneHz = 1800;
constexpr int kToneMs = 500;

// The descriptor for the job's log file: the console and the null device by their old names,
// anything else opened for appending and created when missing. -1 when it cannot be opened.
int OpenLog(const std::string& path, bool& mustClose) {
    mustClose = false;
    if (platform::EqualsIgnoreCase(path, "CON")) return STDERR_FILENO;
    mustClose = true;
    const char* target = platform::EqualsIgnoreCase(path, "NUL") ? "/dev/null" : path.c_str();
    return open(target, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

// A value's line end is kept only where it ends the whole entry: a reply line or a body line
// brings the entry's own line end.
std::string ShownValue(std::string_view value, bool endsEntry) {
    std::size_t keep = 0;
    if (endsEntry && value.ends_with('\n')) keep = value.ends_with("\r\n") ? 2 : 1;
    return platform::ShowControls(value.substr(0, value.size() - keep)) + std::string(value.substr(value.size() - keep));
}

// One conversion of a printf format, its argument taken by the type its length and conversion
// name; a %s value comes out through ShownValue.
std::string FormatOne(std::string conversionText, char length, char conversion, bool endsEntry, std::va_list& args) {
    char buffer[512];
    auto print = [&](auto value) {
        std::snprintf(buffer, sizeof buffer, conversionText.c_str(), value);
        return std::string(buffer);
    };
    switch (conversion) {
        case 's': {
            const char* text = va_arg(args, const char*);
            std::size_t dot = conversionText.find('.');
            std::string_view value = text == nullptr ? "(null)" : text;
            if (dot != std::string::npos) {
                value = value.substr(0, std::strtoul(conversionText.c_str() + dot + 1, nullptr, 10));
                conversionText.erase(dot, conversionText.size() - 1 - dot);
            }
            std::string shown = ShownValue(value, endsEntry);
            std::string padded(static_cast<std::size_t>(std::snprintf(nullptr, 0, conversionText.c_str(), shown.c_str())), '\0');
            std::snprintf(padded.data(), padded.size() + 1, conversionText.c_str(), shown.c_str());
            return padded;
        }
        case 'c': return print(va_arg(args, int));
        case 'p': return print(va_arg(args, void*));
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            return length == 'L' ? print(va_arg(args, long double)) : print(va_arg(args, double));
        case 'd': case 'i':
            switch (length) {
                case 'l': return print(va_arg(args, long));
                case 'q': return print(va_arg(args, long long));
                case 'z': case 't': case 'j': return print(va_arg(args, std::intmax_t));
                default: return print(va_arg(args, int));
            }
        default:  // o u x X
            switch (length) {
                case 'l': return print(va_arg(args, unsigned long));
                case 'q': return print(va_arg(args, unsigned long long));
                case 'z': case 't': case 'j': return print(va_arg(args, std::uintmax_t));
                default: return print(va_arg(args, unsigned));
            }
    }
}

// printf for log entries: the format's own text as it stands, every value with its control
// characters shown as \xHH, so no value can make a line (or a forged entry) of its own.
std::string FormatEntry(const char* format, std::va_list source) {
    std::va_list args;
    va_copy(args, source);
    std::string out;
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%' || p[1] == '%') {
            out.push_back(*p);
            p += *p == '%' ? 2 : 1;
            continue;
        }
        std::string conversionText = "%";
        for (++p; *p != '\0' && std::strchr("-+ #0123456789.*", *p) != nullptr; ++p) {
            if (*p == '*') conversionText += std::to_string(va_arg(args, int));
            else conversionText.push_back(*p);
        }
        char length = 0;
        std::string lengthText;
        while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr) {
            length = length == 'l' && *p == 'l' ? 'q' : *p;
            lengthText.push_back(*p++);
        }
        if (*p == '\0') break;
        char conversion = *p++;
        if (length == 'z' || length == 't' || length == 'j') lengthText = "j";
        if (conversion == 'n') {
            (void)va_arg(args, void*);
            continue;
        }
        if (conversion != 's') conversionText += lengthText;
        conversionText.push_back(conversion);
        out += FormatOne(conversionText, length, conversion, *p == '\0', args);
    }
    va_end(args);
    return out;
}

// The number with at least `width` digits, zeros in front.
std::string ZeroPadded(int number, std::size_t width) {
    std::string digits = std::to_string(number);
    return digits.size() < width ? std::string(width - digits.size(), '0') + digits : digits;
}

// "[MM/DD/YY|HH:MM:SS|PPPPP] ": the local time and the process number. Put together by hand, so
// that an entry with no values needs none of the C library's formatting code (strftime, printf),
// which a request would otherwise load for this alone.
std::string EntryPrefix() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return "[" + ZeroPadded(local.tm_mon + 1, 2) + "/" + ZeroPadded(local.tm_mday, 2) + "/" +
           ZeroPadded((local.tm_year + 1900) % 100, 2) + "|" + ZeroPadded(local.tm_hour, 2) + ":" +
           ZeroPadded(local.tm_min, 2) + ":" + ZeroPadded(local.tm_sec, 2) + "|" +
           ZeroPadded(static_cast<int>(getpid()), 5) + "] ";
}

}  // namespace

bool LogLevelWrites(int logLevel, int entryLevel) {
    switch (logLevel) {
        case 1: return entryLevel == 1;
        case 5: return entryLevel == 1 || entryLevel == 5;
        case 10: return entryLevel == 1 || entryLevel == 10;
        case 15: return entryLevel == 1 || entryLevel == 5 || entryLevel == 15;
        default: return false;
    }
}

namespace {

// The old tone, and on standard error (the web server's error log, a service's journal) the path
// and the reason, once per process and file: the owner learns why the log stays empty.
void ReportUnwritableLog(const std::string& path, int error) {
    static std::mutex mutex;  // a service logs from several threads
    static std::string reported;
    {
        std::lock_guard lock(mutex);
        if (reported != path) {
            reported = path;
            std::fprintf(stderr, "formgate: the log file %s cannot be written: %s\n", path.c_str(), std::strerror(error));
        }
    }
    platform::SoundTone(kToneHz, kToneMs);
}

// One write per entry: with O_APPEND the kernel keeps entries of several processes whole.
bool WriteEntry(int fd, const std::string& entry) {
    ssize_t written;
    do {
        written = write(fd, entry.data(), entry.size());
    } while (written < 0 && errno == EINTR);
    return written >= 0;
}

// The entry as one line: a line end inside it (the format's own or a kept one of a value) is
// shown as \x0A, a carriage return as \x0D; only the entry's own last line end stays.
std::string OneLine(std::string_view message) {
    const std::size_t keep = message.ends_with("\r\n") ? 2 : message.ends_with('\n') ? 1 : 0;
    std::string line;
    for (char c : message.substr(0, message.size() - keep)) {
        if (c == '\n') {
            line += "\\x0A";
        } else if (c == '\r') {
            line += "\\x0D";
        } else {
            line.push_back(c);
        }
    }
    return line.append(message.substr(message.size() - keep));
}

int AppendEntry(const MailJob& job, int entryLevel, std::string_view text) {
    std::string message = OneLine(text);
    if (message.size() > kMaxLogMessage) message.resize(kMaxLogMessage);
    if (!message.ends_with('\n')) message.push_back('\n');  // the next entry starts a line of its own
    std::string entry = EntryPrefix() + message;

    // Opened before the level is looked at, so that every call leaves the file in place.
    bool mustClose = false;
    int fd = OpenLog(job.logFile, mustClose);
    if (fd < 0) ReportUnwritableLog(job.logFile, errno);
    if (LogLevelWrites(job.logLevel, entryLevel)) {
        if (fd >= 0 && !WriteEntry(fd, entry)) ReportUnwritableLog(job.logFile, errno);
        if (job.logToStandardError && fd != STDERR_FILENO) WriteEntry(STDERR_FILENO, entry);
    }
    if (mustClose && fd >= 0) close(fd);
    return 1;
}

}  // namespace

int WriteLog(const MailJob& job, int entryLevel, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string message = FormatEntry(format, args);
    va_end(args);
    return AppendEntry(job, entryLevel, message);
}

int ShowStatus(const MailJob& job, const char* format, ...) {
    if (job.statusList == nullptr) return 1;
    std::va_list args;
    va_start(args, format);
    job.statusList->push_back(platform::FormatLimited(kMaxLogMessage, format, args));
    va_end(args);
    return 1;
}
