// The log file: WriteLog appends one entry "[mm/dd/yy|hh:mm:ss|pid] message" when the job's log
// level lets the entry level through. The file is opened, written with a single append and closed
// on every call, so entries of simultaneous processes never interleave. "CON" is standard error,
// "NUL" /dev/null (any letter case). ShowStatus feeds the job's status list, if it has one.
#pragma once

#include <cstddef>

struct MailJob;

inline constexpr std::size_t kMaxLogMessage = 1999;

inline constexpr int kLogFailure = 1;
inline constexpr int kLogProgress = 5;
inline constexpr int kLogDetail = 15;

// Whether a job with `logLevel` writes entries of `entryLevel`.
bool LogLevelWrites(int logLevel, int entryLevel);

int WriteLog(const MailJob& job, int entryLevel, const char* format, ...) __attribute__((format(printf, 3, 4)));
int ShowStatus(const MailJob& job, const char* format, ...) __attribute__((format(printf, 2, 3)));
