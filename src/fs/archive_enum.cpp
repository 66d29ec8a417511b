/*
 * Walks a range of index places and hands out the name, kind and details of the current one.
 * MoveNext must come before the first entry and again after Reset; until then, and past the end,
 * the getters fail and IsDirectory is false.
 */
#include "fs/archive_enum.h"

#include "core/error.h"
#include "fs/name_array.h"

namespace veskfs {

bool ArchiveEnum::MoveNext() {
  if (!started_) {
    started_ = true;
    // For the range [3, 5) the calls stop at 3, then 4, then return false; current_ stays at 5, so
    // further calls stay false.
    current_ = first_;
  } else if (current_ < last_) {
    ++current_;
  }
  return current_ < last_;
}

void ArchiveEnum::Reset() {
  started_ = false;
}

// Outside an entry there is no such entry to name.
bool ArchiveEnum::GetName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  const std::string_view leaf = LeafAt(current_);
  *name = NewNameArray(leaf.data(), leaf.size());
  return true;
}

bool ArchiveEnum::GetFullName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  *name = NewFullNameArray(relPath_, LeafAt(current_), IsDirectoryAt(current_));
  return true;
}

bool ArchiveEnum::IsDirectory() {
  return Positioned() && IsDirectoryAt(current_);
}

bool ArchiveEnum::GetInfo(FileInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  *info = InfoAt(current_);
  return true;
}

}  // namespace veskfs
