// Dates of the proleptic Gregorian calendar as days since 1970-01-01, for the
// archive formats that record a civil date and time.
#ifndef VESKFS_CORE_CIVIL_TIME_H
#define VESKFS_CORE_CIVIL_TIME_H

#include <cstdint>

namespace veskfs {

// month 1-12, day 1-31; negative before 1970.
inline int64_t DaysFromCivil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace veskfs

#endif  // VESKFS_CORE_CIVIL_TIME_H
