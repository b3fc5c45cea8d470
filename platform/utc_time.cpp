/*
 * Writes a time in UTC to whole seconds, whatever the local time zone.
 */
#include "platform/utc_time.h"

namespace platform {

std::string Rfc3339Utc(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace platform
