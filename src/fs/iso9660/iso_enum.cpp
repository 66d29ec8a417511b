#include "fs/iso9660/iso_enum.h"

#include "core/error.h"
#include "fs/name_array.h"

namespace veskfs {

FileInfo IsoEntryInfo(const IsoEntry& entry) {
  FileInfo info;
  info.type = entry.IsDirectory() ? FileType::kDirectory : FileType::kFile;
  info.size = static_cast<int64_t>(entry.size);
  info.modified = entry.modified;
  info.flags = kInfoReadOnly;
  return info;
}

bool IsoEnum::MoveNext() {
  if (!started_) {
    started_ = true;
    current_ = first_;
  } else if (current_ < last_) {
    ++current_;
  }
  return current_ < last_;
}

void IsoEnum::Reset() {
  started_ = false;
}

// Outside an entry there is no such entry to name.
bool IsoEnum::GetName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  const std::string_view leaf = index_->Name((*index_)[current_]);
  *name = NewNameArray(leaf.data(), leaf.size());
  return true;
}

bool IsoEnum::GetFullName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  const IsoEntry& entry = (*index_)[current_];
  *name = NewFullNameArray(relPath_, index_->Name(entry), entry.IsDirectory());
  return true;
}

bool IsoEnum::IsDirectory() {
  return Positioned() && (*index_)[current_].IsDirectory();
}

bool IsoEnum::GetInfo(FileInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  *info = IsoEntryInfo((*index_)[current_]);
  return true;
}

}  // namespace veskfs
