#include "fs/zip/zip_file_system.h"

#include <cstring>

#include "fs/archive_lookup.h"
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
  return LocateInArchive<ZipEntry>(
      path, [this](std::string_view resolved) { return index_->Find(resolved); },
      [](const ZipEntry& entry) { return entry.IsDirectory(); });
}

IFile* ZipFileSystem::CreateFile(const char* path, int32_t mode) {
  // Read-only: nothing is made or changed.
  if (!IsArchiveReadMode(mode)) return nullptr;
  const Target target = Locate(path);
  if (target.entry == nullptr) return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  if (target.directory) return veskfs::Fail(ErrorCode::kIsADirectory, nullptr);
  ZipStatus status;
  std::unique_ptr<ZipEntryReader> reader = ZipEntryReader::Open(archive_, *target.entry, &status);
  if (!reader) return veskfs::Fail(ErrorCodeOf(status), nullptr);
  return reader.release();
}

// As in a directory of the OS: the path must name a directory, and is then
// read as a directory up to its last '/' and the start of the names wanted
// ("docs" walks the names of the top that start with "docs").
IFileEnum* ZipFileSystem::CreateEnum(const char* path) {
  const std::string_view text(path);
  const Target target = Locate(text);
  if (!MayList(target)) return nullptr;
  PathString scratch;
  std::string_view dir, prefix;
  if (!SplitArchiveListing(text, scratch, &dir, &prefix))
    return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  const std::pair<size_t, size_t> range = index_->Children(dir, prefix);
  return new ZipEnum(index_, range.first, range.second, PathString(text));
}

bool ZipFileSystem::IsFileExist(const char* path, uint8_t* exists) {
  return AnswerExists(Locate(path).IsFile(), exists);
}

bool ZipFileSystem::IsDirectoryExist(const char* path, uint8_t* exists) {
  return AnswerExists(Locate(path).directory, exists);
}

bool ZipFileSystem::Stat(const char* path, FileInfo* info) {
  if (info == nullptr) return veskfs::Fail(ErrorCode::kBadArgument, false);
  const Target target = Locate(path);
  FileInfo result;  // missing unless found
  if (target.top) {
    result = ArchiveTopInfo();
  } else if (target.entry != nullptr) {
    result = ZipEntryInfo(*target.entry);
  }
  *info = result;
  return true;
}

}  // namespace veskfs
