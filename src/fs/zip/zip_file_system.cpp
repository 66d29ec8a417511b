#include "fs/zip/zip_file_system.h"

#include <cstring>

#include "core/open_mode.h"
#include "core/path.h"
#include "fs/file_source.h"
#include "fs/zip/zip_entry_reader.h"
#include "fs/zip/zip_enum.h"

namespace veskfs {
std::unique_ptr<IFileSystem> OpenZipBackend(std::shared_ptr<const ByteSource> source,
                                            ZipStatus* status) {
  auto index = std::make_shared<ZipIndex>();
  *status = index->Build(*source);
  if (*status != ZipStatus::kOk) return veskfs::Fail(ErrorCodeOf(*status), nullptr);
  return std::make_unique<ZipFileSystem>(std::move(source), std::move(index));
}

std::unique_ptr<IFileSystem> OpenZipBackend(const char* path, ZipStatus* status) {
  std::shared_ptr<const ByteSource> source = OpenFileSource(path);
  if (!source) {
    *status = ZipStatus::kNotFound;
    return nullptr;  // OpenFileSource set the reason
  }
  return OpenZipBackend(std::move(source), status);
}

// The index names a path as the OS reads a directory's path: "." and ".."
// worked out as text. A ".." that would leave the archive names nothing.
ZipFileSystem::Target ZipFileSystem::Locate(std::string_view path) const {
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

IFile* ZipFileSystem::CreateFile(const char* path, int32_t mode) {
  // Read-only: nothing is made or changed. 6 and 7 (by the low three bits)
  // are refused as the writing modes are.
  if (mode < 0) return veskfs::Fail(ErrorCode::kBadArgument, nullptr);
  OpenMode decoded;
  if (!DecodeOpenMode(mode, &decoded) || decoded.writes())
    return veskfs::Fail(ErrorCode::kReadOnlyFileSystem, nullptr);
  const Target target = Locate(path);
  if (target.entry == nullptr) return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  if (target.IsDirectory()) return veskfs::Fail(ErrorCode::kIsADirectory, nullptr);
  ZipStatus status;
  std::unique_ptr<ZipEntryReader> reader = ZipEntryReader::Open(archive_, *target.entry, &status);
  if (!reader) return veskfs::Fail(ErrorCodeOf(status), nullptr);
  return reader.release();
}

// As in a directory of the OS: the path must name a directory, and is then
// read as a directory and the start of the names wanted (SplitListingPath).
IFileEnum* ZipFileSystem::CreateEnum(const char* path) {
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
  return new ZipEnum(index_, range.first, range.second, PathString(text));
}

bool ZipFileSystem::IsFileExist(const char* path, uint8_t* exists) {
  if (exists == nullptr) return false;
  const Target target = Locate(path);
  *exists = target.entry != nullptr && !target.IsDirectory() ? 1 : 0;
  return true;
}

bool ZipFileSystem::IsDirectoryExist(const char* path, uint8_t* exists) {
  if (exists == nullptr) return false;
  *exists = Locate(path).IsDirectory() ? 1 : 0;
  return true;
}

bool ZipFileSystem::Stat(const char* path, FileInfo* info) {
  if (info == nullptr) return veskfs::Fail(ErrorCode::kBadArgument, false);
  const Target target = Locate(path);
  FileInfo result;  // missing unless found
  if (target.top) {
    result.type = FileType::kDirectory;
    result.flags = kInfoReadOnly;
  } else if (target.entry != nullptr) {
    result = ZipEntryInfo(*target.entry);
  }
  *info = result;
  return true;
}

}  // namespace veskfs
