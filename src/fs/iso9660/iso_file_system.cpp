/*
 * Serves an image's files and listings from an index built once at mount. Each call resolves its
 * path through Locate to an index entry, then answers from that entry or builds a reader or
 * enumerator over it. Nothing here changes the index after Build, which is what lets calls run at
 * once.
 */
#include "fs/iso9660/iso_file_system.h"

#include "core/open_mode.h"
#include "core/path.h"
#include "fs/iso9660/iso_entry_reader.h"
#include "fs/iso9660/iso_enum.h"

namespace veskfs {

std::unique_ptr<IFileSystem> OpenIsoBackend(std::shared_ptr<const ByteSource> source,
                                            ErrorCode* code) {
  // Shared rather than owned singly, because each IsoEnum holds the index too and may outlive the
  // file system.
  auto index = std::make_shared<IsoIndex>();
  *code = index->Build(*source);
  if (*code != ErrorCode::kNone) return Fail(*code, nullptr);
  return std::make_unique<IsoFileSystem>(std::move(source), std::move(index));
}

const IsoEntry* IsoFileSystem::Locate(std::string_view path) const {
  PathString scratch;
  std::string_view resolved;
  if (!ResolveDots(path, scratch, &resolved)) return nullptr;
  // The entry belongs to index_, not to scratch, so the pointer stays good after this returns.
  return index_->Find(resolved);
}

IFile* IsoFileSystem::CreateFile(const char* path, int32_t mode) {
  // Read-only: nothing is made or changed. 6 and 7 (by the low three bits)
  // are refused as the writing modes are.
  if (mode < 0) return Fail(ErrorCode::kBadArgument, nullptr);
  OpenMode decoded;
  // Tested before the lookup, so a writing mode on a missing path reports a read-only file system,
  // not kNotFound.
  if (!DecodeOpenMode(mode, &decoded) || decoded.writes())
    return Fail(ErrorCode::kReadOnlyFileSystem, nullptr);
  const IsoEntry* entry = Locate(path);
  if (entry == nullptr) return Fail(ErrorCode::kNotFound, nullptr);
  if (entry->IsDirectory()) return Fail(ErrorCode::kIsADirectory, nullptr);
  // Such a file is still listed and still found by Stat and IsFileExist; only opening it is
  // refused.
  if ((entry->flags & IsoEntry::kInterleaved) != 0) return Fail(ErrorCode::kNotSupported, nullptr);
  return new IsoEntryReader(image_, *index_, *entry);
}

// As in a directory of the OS: the path must name a directory, and is then
// read as a directory and the start of the names wanted (SplitListingPath).
IFileEnum* IsoFileSystem::CreateEnum(const char* path) {
  const std::string_view text(path);
  const IsoEntry* entry = Locate(text);
  if (entry == nullptr) return Fail(ErrorCode::kNotFound, nullptr);
  if (!entry->IsDirectory()) return Fail(ErrorCode::kNotADirectory, nullptr);
  std::string_view dir, prefix;
  SplitListingPath(text, &dir, &prefix);
  PathString scratch;
  std::string_view resolved;
  if (!ResolveDots(dir, scratch, &resolved)) return Fail(ErrorCode::kNotFound, nullptr);
  // Only a pair of positions is kept, so listing copies no entries; an empty range still gives an
  // enumerator, not null.
  const std::pair<size_t, size_t> range = index_->Children(resolved, prefix);
  return new IsoEnum(index_, range.first, range.second, PathString(text));
}

bool IsoFileSystem::IsFileExist(const char* path, uint8_t* exists) {
  if (exists == nullptr) return false;
  // A path that names nothing is an answer, 0, and not a failure: false is returned just for a
  // null exists.
  const IsoEntry* entry = Locate(path);
  *exists = entry != nullptr && !entry->IsDirectory() ? 1 : 0;
  return true;
}

bool IsoFileSystem::IsDirectoryExist(const char* path, uint8_t* exists) {
  if (exists == nullptr) return false;
  const IsoEntry* entry = Locate(path);
  *exists = entry != nullptr && entry->IsDirectory() ? 1 : 0;
  return true;
}

bool IsoFileSystem::Stat(const char* path, FileInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  const IsoEntry* entry = Locate(path);
  // A missing path also returns true, with this default value, so callers must look at the result
  // itself.
  FileInfo result;  // missing unless found
  if (entry != nullptr) result = IsoEntryInfo(*entry);
  *info = result;
  return true;
}

}  // namespace veskfs
