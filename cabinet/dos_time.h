// The MS-DOS date and time words that cabinets store for each file, validated and read as local
// time. The one conversion for every program that shows or stamps them: words that name no real
// time (date 0, month 13, 31 February, hour 24, ...) give no time stamp and the text "-".
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// Date: bits 9-15 years since 1980, 5-8 month, 0-4 day. Time: bits 11-15 hours, 5-10 minutes,
// 0-4 seconds / 2. Fills a local-time record (tm_isdst -1, so the host's rules decide summer time)
// and is false when the words name no valid time.
bool DosDateTimeToTm(uint16_t dosDate, uint16_t dosTime, std::tm& local);

// Seconds since the epoch for the local time the words name; none for invalid words.
std::optional<std::time_t> DosDateTimeToEpoch(uint16_t dosDate, uint16_t dosTime);

// "YYYY-MM-DD HH:MM:SS", or "-" for invalid words.
std::string DosDateTimeText(uint16_t dosDate, uint16_t dosTime);
