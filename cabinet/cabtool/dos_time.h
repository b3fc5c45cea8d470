// MS-DOS dates and times as stored in cabinets, read as local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace cabtool {

time_t DosToTime(uint16_t date, uint16_t time);
// "YYYY-MM-DD HH:MM:SS".
std::string DosTimeText(uint16_t date, uint16_t time);

}  // namespace cabtool
