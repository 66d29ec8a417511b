#include "fs/archive_file_system.h"

#include "core/open_mode.h"
#include "core/path.h"
#include "fs/archive_enum.h"

namespace veskfs {

// The index names a path as the OS reads a directory's path: "." and ".."
// worked out as text. A ".." that would leave the archive names nothing.
ArchiveFileSystem::Target ArchiveFileSystem::Locate(std::string_view path) const {
  Target target;
  PathString scratch;
  std::string_view resolved;
  if (!ResolveDots(path, scratch, &resolved)) return target;
  if (resolved.empty()) {
    target.top = true;
  } else {
    target.entry = index_->Find(resolved);
  }
  return target;
}

IFile* ArchiveFileSystem::CreateFile(const char* path, int32_t mode) {
  // Read-only: nothing is made or changed. 6 and 7 (by the low three bits)
  // are refused as the writing modes are.
  if (mode < 0) return veskfs::Fail(ErrorCode::kBadArgument, nullptr);
  OpenMode decoded;
  if (!DecodeOpenMode(mode, &decoded) || decoded.writes())
    return veskfs::Fail(ErrorCode::kReadOnlyFileSystem, nullptr);
  const Target target = Locate(path);
  if (target.entry == nullptr) return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  if (target.IsDirectory()) return veskfs::Fail(ErrorCode::kIsADirectory, nullptr);
  return OpenEntry(*target.entry);
}

// As in a directory of the OS: the path must name a directory, and is then
// read as a directory up to its last '/' and the start of the names wanted
// ("docs" walks the names of the top that start with "docs").
IFileEnum* ArchiveFileSystem::CreateEnum(const char* path) {
  const std::string_view text(path);
  const Target target = Locate(text);
  if (!target.IsDirectory()) {
    return veskfs::Fail(target.entry != nullptr ? ErrorCode::kNotADirectory : ErrorCode::kNotFound,
                        nullptr);
  }
  std::string_view dir, prefix;
  SplitListingPath(text, &dir, &prefix);
  PathString scratch;
  std::string_view resolved;
  if (!ResolveDots(dir, scratch, &resolved)) return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  const std::pair<size_t, size_t> range = index_->Children(resolved, prefix);
  return new ArchiveEnum(index_, range.first, range.second, PathString(text));
}

bool ArchiveFileSystem::IsFileExist(const char* path, uint8_t* exists) {
  if (exists == nullptr) return false;
  const Target target = Locate(path);
  *exists = target.entry != nullptr && !target.IsDirectory() ? 1 : 0;
  return true;
}

bool ArchiveFileSystem::IsDirectoryExist(const char* path, uint8_t* exists) {
  if (exists == nullptr) return false;
  *exists = Locate(path).IsDirectory() ? 1 : 0;
  return true;
}

bool ArchiveFileSystem::Stat(const char* path, FileInfo* info) {
  if (info == nullptr) return veskfs::Fail(ErrorCode::kBadArgument, false);
  const Target target = Locate(path);
  FileInfo result;  // missing unless found
  if (target.top) {
    result.type = FileType::kDirectory;
    result.flags = kInfoReadOnly;
  } else if (target.entry != nullptr) {
    result = ArchiveEntryInfo(*target.entry);
  }
  *info = result;
  return true;
}

}  // namespace veskfs
