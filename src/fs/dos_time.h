// MS-DOS dates and times, as the archive formats of DOS tools record them.
#ifndef VESKFS_FS_DOS_TIME_H
#define VESKFS_FS_DOS_TIME_H

#include <cstdint>

namespace veskfs {

// An MS-DOS date and time as seconds since 1970, read as UTC (the formats
// record no time zone); 0 for a date that is none.
int64_t DosTimeToUnix(uint16_t time, uint16_t date);

}  // namespace veskfs

#endif  // VESKFS_FS_DOS_TIME_H
