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

// Whether Shown quotes names: for a terminal, or when asked (-b); names go
// out as they are otherwise, for programs that read them.
void QuoteNames(bool quote);

// A name as ls and tree show it: itself, or, when names are quoted and it
// holds a control character (a newline, a tab, ...), quoted as a POSIX shell
// reads it back: 'a'$'\n''b' (GNU ls's shell-escape style).
std::string Shown(const std::string& name);

// ls -l's line for an entry, without its end: "file         5 2001-09-09T01:46:40Z
// name", and " -> TARGET" for a link whose target is known; both as Shown.
std::string LongLine(const veskfsInfo& info, const std::string& name, const std::string& target);

}  // namespace vesk

#endif  // VESK_ENTRY_TEXT_H
