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

static_assert(SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2,
              "the host's seek origins are C's numbers");

}  // namespace

bool DecodeOpenMode(int32_t number, OpenMode* mode) {
  if (number < 0) return false;
  const uint32_t bits = static_cast<uint32_t>(number) & 7u;
  if (bits >= 6) return false;
  const auto& known = kModes[bits];
  *mode = OpenMode{known.stream,  known.access,  known.appends,
                   known.creates, known.empties, number != 0 && number != 3};
  return true;
}

}  // namespace veskfs
