#include "core/open_mode.h"

#include <cstdio>

namespace veskfs {
namespace {

// Indexed by the low three bits; 6 and 7 name no mode.
constexpr struct {
  const char* stream;
  OpenAccess access;
  bool appends;
} kModes[6] = {
    {"rb", OpenAccess::kRead, false},       {"wb", OpenAccess::kWrite, false},
    {"ab", OpenAccess::kWrite, true},       {"rb+", OpenAccess::kReadWrite, false},
    {"wb+", OpenAccess::kReadWrite, false}, {"ab+", OpenAccess::kReadWrite, true},
};

static_assert(SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2,
              "the host's seek origins are C's numbers");

}  // namespace

bool DecodeOpenMode(int32_t number, OpenMode* mode) {
  if (number < 0) return false;
  const uint32_t bits = static_cast<uint32_t>(number) & 7u;
  if (bits >= 6) return false;
  *mode = OpenMode{kModes[bits].stream, kModes[bits].access, kModes[bits].appends,
                   number != 0 && number != 3};
  return true;
}

}  // namespace veskfs
