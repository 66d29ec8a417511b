#include "fs/dos_time.h"

namespace veskfs {

// An MS-DOS date and time as seconds since 1970, read as UTC: the format
// records no time zone.
int64_t DosTimeToUnix(uint16_t time, uint16_t date) {
  const int year = 1980 + (date >> 9);
  const int month = (date >> 5) & 0x0F;
  const int day = date & 0x1F;
  if (month < 1 || month > 12 || day < 1) return 0;
  // Days since 1970 of a civil date (the proleptic Gregorian calendar).
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  const int64_t seconds =
      days * 86400 + (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
  return seconds < 0 ? 0 : seconds;
}

}  // namespace veskfs
