#include "cabinet/dos_time.h"

bool DosDateTimeToTm(uint16_t dosDate, uint16_t dosTime, std::tm& local) {
    local = std::tm{};
    local.tm_year = 80 + (dosDate >> 9);
    local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    local.tm_mday = dosDate & 0x1F;
    local.tm_hour = dosTime >> 11;
    local.tm_min = (dosTime >> 5) & 0x3F;
    local.tm_sec = (dosTime & 0x1F) * 2;
    local.tm_isdst = -1;
    return local.tm_mon >= 0 && local.tm_mon <= 11 && local.tm_mday != 0 && local.tm_hour <= 23 &&
           local.tm_min <= 59 && local.tm_sec <= 59;
}
