#include "formgate/mail/message/mail_date.h"

#include <cstdio>
#include <cstdlib>

std::string FormatMailDate(std::time_t when) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&when, &local);
    // Offsets lie within a day; the modulo only tells the compiler so.
    int offsetMinutes = static_cast<int>(std::labs(local.tm_gmtoff) / 60 % (24 * 60));
    char sign = local.tm_gmtoff < 0 ? '-' : '+';
    char text[80];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[local.tm_wday], local.tm_mday,
                  kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, sign,
                  offsetMinutes / 60, offsetMinutes % 60);
    return text;
}
