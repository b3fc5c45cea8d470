// The MS-DOS date and time words that cabinets store for each file, split into calendar fields.
// Pure arithmetic: turning the fields into a time stamp is the host's business.
#pragma once

#include <cstdint>
#include <ctime>

// Date: bits 9-15 years since 1980, 5-8 month, 0-4 day. Time: bits 11-15 hours, 5-10 minutes,
// 0-4 seconds / 2. Fills a local-time record (tm_isdst -1, so the host's rules decide summer time)
// and is false when the words name no valid time (month 0, day 0 and the like).
bool DosDateTimeToTm(uint16_t dosDate, uint16_t dosTime, std::tm& local);
