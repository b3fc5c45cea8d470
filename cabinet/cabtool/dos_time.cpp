/*
 * Unpacks a stored date and time pair into a struct tm, then gives it as a time_t through mktime,
 * which reads the fields as local time, or as text.
 */
#include "cabinet/cabtool/dos_time.h"

#include <cstdio>

#include "cabinet/dos_time.h"

namespace cabtool {

time_t DosToTime(uint16_t date, uint16_t time) {
    struct tm t;
    DosDateTimeToTm(date, time, t);
    return mktime(&t);
}

std::string DosTimeText(uint16_t date, uint16_t time) {
    struct tm t;
    DosDateTimeToTm(date, time, t);
    char text[64];
    // struct tm counts years from 1900 and months from 0.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace cabtool
