#include "fs/sevenzip/sevenzip_enum.h"

#include "core/error.h"
#include "fs/name_array.h"

namespace veskfs {

FileInfo SevenZipEntryInfo(const SevenZipArchive& archive, const SevenZipEntry& entry) {
  FileInfo info;
  info.type = entry.directory ? FileType::kDirectory : FileType::kFile;
  info.flags = kInfoReadOnly;
  if (entry.file == kNoSevenZipStream) return info;
  const SevenZipFile& file = archive.files[entry.file];
  info.modified = file.modified;
  if (!entry.directory && file.stream != kNoSevenZipStream)
    info.size = static_cast<int64_t>(archive.streams[file.stream].size);
  return info;
}

bool SevenZipEnum::MoveNext() {
  if (!started_) {
    started_ = true;
    current_ = first_;
  } else if (current_ < last_) {
    ++current_;
  }
  return current_ < last_;
}

void SevenZipEnum::Reset() {
  started_ = false;
}

bool SevenZipEnum::GetName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  const std::string_view leaf = index_->Leaf((*index_)[current_]);
  *name = NewNameArray(leaf.data(), leaf.size());
  return true;
}

bool SevenZipEnum::GetFullName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  const SevenZipEntry& entry = (*index_)[current_];
  *name = NewFullNameArray(relPath_, index_->Leaf(entry), entry.directory);
  return true;
}

bool SevenZipEnum::IsDirectory() {
  return Positioned() && (*index_)[current_].directory;
}

bool SevenZipEnum::GetInfo(FileInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  *info = SevenZipEntryInfo(*archive_, (*index_)[current_]);
  return true;
}

}  // namespace veskfs
