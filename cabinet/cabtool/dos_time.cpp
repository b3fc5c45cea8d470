// MS-DOS date: bits 9-15 years since 1980, 5-8 month, 0-4 day. Time: 11-15 hours, 5-10 minutes,
// 0-4 seconds / 2.
#include "cabinet/cabtool/dos_time.h"

#include <cstdio>

namespace cabtool {

namespace {
struct tm DosToTm(uint16_t date, uint16_t time) {
    struct tm t = {};
    t.tm_year = 80 + (date >> 9);
    t.tm_mon = ((date >> 5) & 0x0F) - 1;
    t.tm_mday = date & 0x1F;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 0x3F;
    t.tm_sec = (time & 0x1F) * 2;
    t.tm_isdst = -1;
    return t;
}
}  // namespace

time_t DosToTime(uint16_t date, uint16_t time) {
    struct tm t = DosToTm(date, time);
    return mktime(&t);
}

std::string DosTimeText(uint16_t date, uint16_t time) {
    const struct tm t = DosToTm(date, time);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace cabtool
