#include "fs/archive_enum.h"

#include "core/error.h"
#include "fs/name_array.h"

namespace veskfs {

FileInfo ArchiveEntryInfo(const ArchiveEntry& entry) {
  FileInfo info;
  info.type = entry.IsDirectory() ? FileType::kDirectory : FileType::kFile;
  info.size = entry.IsDirectory() ? 0 : static_cast<int64_t>(entry.size);
  info.modified = entry.modified;
  info.flags = kInfoReadOnly;
  return info;
}

bool ArchiveEnum::MoveNext() {
  if (!started_) {
    started_ = true;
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
  const std::string_view leaf = index_->Leaf((*index_)[current_]);
  *name = NewNameArray(leaf.data(), leaf.size());
  return true;
}

bool ArchiveEnum::GetFullName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  const ArchiveEntry& entry = (*index_)[current_];
  *name = NewFullNameArray(relPath_, index_->Leaf(entry), entry.IsDirectory());
  return true;
}

bool ArchiveEnum::IsDirectory() {
  return Positioned() && (*index_)[current_].IsDirectory();
}

bool ArchiveEnum::GetInfo(FileInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  *info = ArchiveEntryInfo((*index_)[current_]);
  return true;
}

}  // namespace veskfs
