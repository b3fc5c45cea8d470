// The Date of a message: an RFC 5322 date-time in local time with its offset from UTC, e.g.
// "Thu, 24 Dec 2026 16:05:09 +0100". Day and month names are English whatever the locale.
#pragma once

#include <ctime>
#include <string>

// The date-time of `when` in the process's time zone.
std::string FormatMailDate(std::time_t when);
