/*
 * Turns the cabinet's date and time words into an epoch value through a calendar time and mktime.
 */
#include "setup/extract/dos_time.h"

#include "cabinet/dos_time.h"

namespace setup {

bool DosDateTimeToEpoch(uint16_t dosDate, uint16_t dosTime, std::time_t& epoch) {
    std::tm local;
    if (!DosDateTimeToTm(dosDate, dosTime, local)) return false;
    epoch = std::mktime(&local);
    return epoch != static_cast<std::time_t>(-1);
}

}  // namespace setup
