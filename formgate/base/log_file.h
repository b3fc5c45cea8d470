// The log file: WriteLog appends one entry "[mm/dd/yy|hh:mm:ss|pid] message" when the job's log
// level lets the entry level through. The file is opened, written with a single append and closed
// on every call, so entries of simultaneous processes never interleave. Every entry is one line:
// a value's control characters are shown as \xHH, a line end inside the entry (of a value or of
// the program's own text) as \x0A (CR \x0D), and the entry ends in its one line end.
// "CON" is standard error, "NUL" /dev/null (any letter case); a job that asks for it (a service in
// the foreground, for the journal) also has each entry written to standard error. ShowStatus
// feeds the status list.
#pragma once

#include <cstddef>
#include <string_view>

struct MailJob;

inline constexpr std::size_t kMaxLogMessage = 1999;

inline constexpr int kLogFailure = 1;
inline constexpr int kLogProgress = 5;
inline constexpr int kLogDetail = 15;

// Whether a job with `logLevel` writes entries of `entryLevel`.
bool LogLevelWrites(int logLevel, int entryLevel);

// printf-style; each %s value shows its control characters as \xHH, except the line end of a value
// that ends the format (a server's reply line, a body line). At most kMaxLogMessage characters.
int WriteLog(const MailJob& job, int entryLevel, const char* format, ...) __attribute__((format(printf, 3, 4)));

int ShowStatus(const MailJob& job, const char* format, ...) __attribute__((format(printf, 2, 3)));
