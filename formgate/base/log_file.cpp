#include "formgate/base/log_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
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

std::string EntryPrefix() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    char time[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "[%s|%s|%05d] ", date, time, static_cast<int>(getpid()));
    return prefix;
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

int WriteLog(const MailJob& job, int entryLevel, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string message = platform::FormatLimited(kMaxLogMessage, format, args);
    va_end(args);
    std::string entry = EntryPrefix() + message;

    // Opened before the level is looked at, so that every call leaves the file in place.
    bool mustClose = false;
    int fd = OpenLog(job.logFile, mustClose);
    if (fd < 0) {
        platform::SoundTone(kToneHz, kToneMs);
        return 1;
    }
    if (LogLevelWrites(job.logLevel, entryLevel)) {
        // One write per entry: with O_APPEND the kernel keeps entries of several processes whole.
        ssize_t written;
        do {
            written = write(fd, entry.data(), entry.size());
        } while (written < 0 && errno == EINTR);
    }
    if (mustClose) close(fd);
    return 1;
}

int ShowStatus(const MailJob& job, const char* format, ...) {
    if (job.statusList == nullptr) return 1;
    std::va_list args;
    va_start(args, format);
    job.statusList->push_back(platform::FormatLimited(kMaxLogMessage, format, args));
    va_end(args);
    return 1;
}
