/*
 * Turns the two ways a host can ask for an open, a mode number and a set of flag bits, into one
 * OpenMode. The number picks a row of a fixed table; the flags are first checked against each
 * other and then copied field by field. Both decoders write *mode only on success, so a refused
 * request leaves the caller's value as it was.
 */
#include "core/open_mode.h"

#include <cstdio>

namespace veskfs {
namespace {

// Indexed by the low three bits; 6 and 7 name no mode.
constexpr struct {
  const char* stream;
  OpenAccess access;
  bool appends;
  bool creates;
  bool empties;
} kModes[6] = {
    {"rb", OpenAccess::kRead, false, false, false},
    {"wb", OpenAccess::kWrite, false, true, true},
    {"ab", OpenAccess::kWrite, true, true, false},
    {"rb+", OpenAccess::kReadWrite, false, false, false},
    {"wb+", OpenAccess::kReadWrite, false, true, true},
    {"ab+", OpenAccess::kReadWrite, true, true, false},
};

// IsSeekOrigin accepts 0 to 2 by value while other code compares with the SEEK_ names; the build
// stops where the two would differ.
static_assert(SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2,
              "the host's seek origins are C's numbers");

}  // namespace

bool DecodeOpenMode(int32_t number, OpenMode* mode) {
  if (number < 0) return false;
  const uint32_t bits = static_cast<uint32_t>(number) & 7u;
  // Also keeps the index inside the six rows: 12 gives 4 ("wb+"), while 14 gives 6 and is refused.
  if (bits >= 6) return false;
  const auto& known = kModes[bits];
  *mode = OpenMode{known.stream,  known.access,  known.appends,
                   known.creates, known.empties, number != 0 && number != 3};
  return true;
}

bool DecodeOpenFlags(uint32_t flags, OpenMode* mode) {
  using namespace open_flag;
  constexpr uint32_t kKnown =
      kRead | kWrite | kCreate | kExclusive | kTruncate | kAppend | kMakeDirs | kAtomic;
  constexpr uint32_t kChanging = kCreate | kExclusive | kTruncate | kAppend | kMakeDirs | kAtomic;
  if ((flags & ~kKnown) != 0 || (flags & (kRead | kWrite)) == 0) return false;
  const bool writes = (flags & kWrite) != 0;
  if (!writes && (flags & kChanging) != 0) return false;
  if ((flags & kExclusive) != 0 && (flags & kCreate) == 0) return false;
  // WRITE is certain by now for ATOMIC: 0x82 passes, 0x83 fails here for its READ bit, and 0x80
  // alone has already failed above.
  if ((flags & kAtomic) != 0 && (flags & (kRead | kAppend | kExclusive)) != 0) return false;
  OpenMode decoded{};
  decoded.stream = nullptr;
  decoded.access = !writes                ? OpenAccess::kRead
                   : (flags & kRead) != 0 ? OpenAccess::kReadWrite
                                          : OpenAccess::kWrite;
  decoded.appends = (flags & kAppend) != 0;
  decoded.creates = (flags & kCreate) != 0;
  decoded.empties = (flags & kTruncate) != 0;
  decoded.makesDirectories = (flags & kMakeDirs) != 0;
  decoded.exclusive = (flags & kExclusive) != 0;
  decoded.atomic = (flags & kAtomic) != 0;
  *mode = decoded;
  return true;
}

}  // namespace veskfs
