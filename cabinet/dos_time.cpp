/*
 * Unpacks the two words into a std::tm and range-checks its fields; the epoch value and the text
 * both build on that check, so words it refuses give neither.
 */
#include "cabinet/dos_time.h"

#include <cstdio>

namespace {

int DaysInMonth(int year, int month) {  // month 0-11, year since 1900
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int fullYear = year + 1900;
    // The century rule matters: seven year bits reach 2107, and 2100 has no 29 February.
    const bool leap = (fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0;
    return month == 1 && leap ? 29 : kDays[month];
}

}  // namespace

bool DosDateTimeToTm(uint16_t dosDate, uint16_t dosTime, std::tm& local) {
    local = std::tm{};
    local.tm_year = 80 + (dosDate >> 9);
    local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    local.tm_mday = dosDate & 0x1F;
    local.tm_hour = dosTime >> 11;
    local.tm_min = (dosTime >> 5) & 0x3F;
    local.tm_sec = (dosTime & 0x1F) * 2;
    local.tm_isdst = -1;
    // The month test comes first because it guards the index into kDays: date 0 gives month -1.
    // The bit fields can exceed a clock's range, so a stored 30 gives 60 seconds and is refused.
    return local.tm_mon >= 0 && local.tm_mon <= 11 && local.tm_mday >= 1 &&
           local.tm_mday <= DaysInMonth(local.tm_year, local.tm_mon) && local.tm_hour <= 23 && local.tm_min <= 59 &&
           local.tm_sec <= 59;
}

std::optional<std::time_t> DosDateTimeToEpoch(uint16_t dosDate, uint16_t dosTime) {
    std::tm local;
    if (!DosDateTimeToTm(dosDate, dosTime, local)) return std::nullopt;
    const std::time_t epoch = std::mktime(&local);
    // mktime reports failure as -1, which no date from 1980 on can equal.
    if (epoch == static_cast<std::time_t>(-1)) return std::nullopt;
    return epoch;
}

std::string DosDateTimeText(uint16_t dosDate, uint16_t dosTime) {
    std::tm t;
    if (!DosDateTimeToTm(dosDate, dosTime, t)) return "-";
    char text[64];  // room for any int the compiler imagines in the fields
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}
