// MS-DOS date and time words as the cabinet stores them, read as local time.
#pragma once

#include <cstdint>
#include <ctime>

namespace setup {

// Seconds since the epoch for the local time that the words give; false when they name no valid
// time (month 0, day 0 and the like).
bool DosDateTimeToEpoch(uint16_t dosDate, uint16_t dosTime, std::time_t& epoch);

}  // namespace setup
