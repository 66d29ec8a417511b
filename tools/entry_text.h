// How an entry is shown, the same in stat's line and in ls -l's: its kind, its
// size and its modification time.
#ifndef VESK_ENTRY_TEXT_H
#define VESK_ENTRY_TEXT_H

#include <veskfs.h>

#include <cstdint>
#include <string>

namespace vesk {

// "file", "directory" or "other" (a device, FIFO or socket).
const char* TypeName(int32_t type);

// Seconds since 1970 as ISO 8601 in UTC, "2026-12-24T06:00:00Z".
std::string IsoTime(int64_t seconds);

// ls -l's line for an entry, without its end: "file         5 2001-09-09T01:46:40Z
// name", and " -> TARGET" for a link whose target is known.
std::string LongLine(const veskfsInfo& info, const std::string& name, const std::string& target);

}  // namespace vesk

#endif  // VESK_ENTRY_TEXT_H
