#include "setup/extract/dos_time.h"

namespace setup {

bool DosDateTimeToEpoch(uint16_t dosDate, uint16_t dosTime, std::time_t& epoch) {
    std::tm local{};
    local.tm_year = 80 + (dosDate >> 9);
    local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    local.tm_mday = dosDate & 0x1F;
    local.tm_hour = dosTime >> 11;
    local.tm_min = (dosTime >> 5) & 0x3F;
    local.tm_sec = (dosTime & 0x1F) * 2;
    local.tm_isdst = -1;  // the system decides whether summer time applied on that day
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday == 0 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 59)
        return false;
    epoch = std::mktime(&local);
    return epoch != static_cast<std::time_t>(-1);
}

}  // namespace setup
