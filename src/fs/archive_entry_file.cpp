/*
 * Keeps the position, the end-of-file flag and the closed state of an archive entry, and refuses
 * whatever would change it. A backend's Read is meant to ask Wanted how many bytes it may give,
 * produce them, and then call Advance with both counts. Seeks go through SeekBy to SetPosition,
 * which is where the flag is cleared.
 */
#include "fs/archive_entry_file.h"

#include <cstdio>

#include "core/error.h"
#include "core/open_mode.h"

namespace veskfs {

uint32_t ArchiveEntryFile::Wanted(uint32_t count) {
  if (position_ >= size_) {
    atEnd_ = true;
    return 0;
  }
  const uint64_t left = size_ - position_;
  // Compared in 64 bits before narrowing, so a large remainder is not cut to a small one.
  return left < count ? static_cast<uint32_t>(left) : count;
}

void ArchiveEntryFile::Advance(uint32_t wanted, uint32_t count) {
  position_ += wanted;
  // With size 10 and position 8, a read of 5 wants 2 and sets the flag; a read of exactly 2
  // reaches the end but leaves it clear.
  if (wanted < count) atEnd_ = true;
}

uint32_t ArchiveEntryFile::Write(const void*, uint32_t) {
  return Fail(ErrorCode::kReadOnlyFileSystem, 0u);
}

// Positions are 31-bit here; Tell64 tells one at or past 2 GiB.
int32_t ArchiveEntryFile::Tell() {
  return ClassicTell(Tell64());
}

void ArchiveEntryFile::SetPosition(uint64_t position) {
  position_ = position;
  atEnd_ = false;
}

bool ArchiveEntryFile::SeekBy(int64_t offset, int32_t origin) {
  if (!IsSeekOrigin(origin)) return false;
  const uint64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? position_ : size_;
  // The magnitude is built as -(offset + 1) + 1 because INT64_MIN cannot be negated in int64_t.
  if (offset < 0 && static_cast<uint64_t>(-(offset + 1)) + 1 > base) return false;
  // UINT64_MAX / 2 is INT64_MAX, the largest position Tell64 can return without turning negative.
  if (offset > 0 && static_cast<uint64_t>(offset) > UINT64_MAX / 2 - base) return false;
  SetPosition(offset < 0 ? base - (static_cast<uint64_t>(-(offset + 1)) + 1)
                         : base + static_cast<uint64_t>(offset));
  return true;
}

int32_t ArchiveEntryFile::Seek(int32_t offset, int32_t origin) {
  return Seek64(offset, origin);
}

int64_t ArchiveEntryFile::Tell64() {
  if (Closed()) return Fail(ErrorCode::kBadArgument, int64_t{-1});
  return static_cast<int64_t>(position_);
}

int32_t ArchiveEntryFile::Seek64(int64_t offset, int32_t origin) {
  if (Closed()) return Fail(ErrorCode::kBadArgument, -1);
  return SeekBy(offset, origin) ? 0 : Fail(ErrorCode::kBadArgument, -1);
}

int64_t ArchiveEntryFile::Size() {
  if (Closed()) return Fail(ErrorCode::kBadArgument, int64_t{-1});
  return static_cast<int64_t>(size_);
}

int32_t ArchiveEntryFile::AtEnd() {
  return atEnd_ ? 1 : 0;
}

bool ArchiveEntryFile::Resize(uint32_t) {
  return Fail(ErrorCode::kReadOnlyFileSystem, false);
}

// Nothing is ever written, so nothing waits to be handed on.
bool ArchiveEntryFile::Flush() {
  return Closed() ? Fail(ErrorCode::kBadArgument, false) : true;
}

bool ArchiveEntryFile::Close() {
  if (Closed()) return Fail(ErrorCode::kBadArgument, false);
  // Set before Release, so Closed() already holds while the backend lets go.
  closed_ = true;
  Release();
  return true;
}

}  // namespace veskfs
