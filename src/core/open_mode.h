// How the host opens and moves in a file, by number: the classic open modes,
// the seek origins, and the 31-bit position that the classic Tell gives. Every
// file system and every export reads these numbers here.
#ifndef VESKFS_CORE_OPEN_MODE_H
#define VESKFS_CORE_OPEN_MODE_H

#include <cstdint>

#include "core/error.h"

namespace veskfs {

// What a file is opened for.
enum class OpenAccess : uint8_t { kRead, kWrite, kReadWrite };

struct OpenMode {
  // The mode's name as C writes it: "rb", "wb", "ab", "rb+", "wb+", "ab+".
  const char* stream;
  OpenAccess access;
  bool appends;  // every write goes to the end ("ab", "ab+")
  bool creates;  // a missing file is made ("wb", "ab", "wb+", "ab+")
  bool empties;  // an existing file is emptied ("wb", "wb+")
  // An open that fails makes the missing directories of the path and is tried
  // once more: every mode but "rb" and "rb+" written as 0 and 3, so also 8
  // and 11, which only their low three bits make "rb" and "rb+".
  bool makesDirectories;
  // With creates: an existing file fails the open ("exists"), decided by the
  // OS in the same step as the making (O_EXCL, CREATE_NEW).
  bool exclusive = false;
  // The writes go to a file beside the target, which replaces the target in
  // one step at the close (fs/native/atomic_file.h).
  bool atomic = false;

  bool writes() const { return access != OpenAccess::kRead; }
};

// The mode number names by its low three bits, 0 to 5; false for 6 and 7,
// which name none, and for a negative number, which is never taken by its low
// three bits (-4 would be "wb+" and empty the file).
bool DecodeOpenMode(int32_t number, OpenMode* mode);

// The bits of the open flags (VESKFS_OPEN_* in the header), each named as
// the header names it.
namespace open_flag {
constexpr uint32_t kRead = 0x01;
constexpr uint32_t kWrite = 0x02;
constexpr uint32_t kCreate = 0x04;
constexpr uint32_t kExclusive = 0x08;
constexpr uint32_t kTruncate = 0x10;
constexpr uint32_t kAppend = 0x20;
constexpr uint32_t kMakeDirs = 0x40;
constexpr uint32_t kAtomic = 0x80;
}  // namespace open_flag

// The mode that open flags ask for; false for a combination that asks for
// nothing or contradicts itself: a bit no flag has, neither READ nor WRITE,
// anything but READ without WRITE (reading makes and changes nothing),
// EXCLUSIVE without CREATE, ATOMIC with READ, APPEND or EXCLUSIVE (the new
// content is written whole, and replaces what is there). *mode's stream is
// null: no classic mode is meant.
bool DecodeOpenFlags(uint32_t flags, OpenMode* mode);

// The three seek origins, as C numbers them: 0 from the start (SEEK_SET), 1
// from the current position (SEEK_CUR), 2 from the end (SEEK_END).
inline bool IsSeekOrigin(int32_t origin) {
  return origin >= 0 && origin <= 2;
}

// A 64-bit position as the classic Tell gives it, which has 31 bits: position
// itself when it fits; -1 for a failure (a negative position: its reason is
// already set) and, with the reason VESKFS_ERR_NOT_SUPPORTED, for a position
// at or past 2 GiB, never a wrapped number that would look like a valid one.
inline int32_t ClassicTell(int64_t position) {
  if (position < 0) return -1;
  if (position > INT32_MAX) return Fail(ErrorCode::kNotSupported, -1);
  return static_cast<int32_t>(position);
}

}  // namespace veskfs

#endif  // VESKFS_CORE_OPEN_MODE_H
