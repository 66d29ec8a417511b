#include "fs/sevenzip/sevenzip_file_system.h"

#include "core/open_mode.h"
#include "core/path.h"
#include "core/text.h"
#include "fs/sevenzip/sevenzip_entry_reader.h"
#include "fs/sevenzip/sevenzip_enum.h"

namespace veskfs {

std::unique_ptr<IFileSystem> OpenSevenZipBackend(std::shared_ptr<const ByteSource> source,
                                                 SevenZipStatus* status) {
  auto archive = std::make_shared<SevenZipArchive>();
  *status = ReadSevenZipArchive(source, archive.get());
  if (*status != SevenZipStatus::kOk) return veskfs::Fail(ErrorCodeOf(*status), nullptr);
  auto index = std::make_shared<const SevenZipIndex>(*archive);
  auto cache = std::make_shared<SolidBlockCache>(std::move(source), archive);
  return std::make_unique<SevenZipFileSystem>(std::move(archive), std::move(index),
                                              std::move(cache));
}

// "." and ".." worked out as text, as the OS reads a directory's path; a ".."
// that would leave the archive names nothing.
SevenZipFileSystem::Target SevenZipFileSystem::Locate(std::string_view path) const {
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

IFile* SevenZipFileSystem::CreateFile(const char* path, int32_t mode) {
  if (mode < 0) return veskfs::Fail(ErrorCode::kBadArgument, nullptr);
  OpenMode decoded;
  if (!DecodeOpenMode(mode, &decoded) || decoded.writes())
    return veskfs::Fail(ErrorCode::kReadOnlyFileSystem, nullptr);
  const Target target = Locate(path);
  if (target.entry == nullptr) return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  if (target.IsDirectory()) return veskfs::Fail(ErrorCode::kIsADirectory, nullptr);
  const uint32_t stream = archive_->files[target.entry->file].stream;
  SevenZipStatus status;
  std::unique_ptr<SevenZipEntryReader> reader = SevenZipEntryReader::Open(cache_, stream, &status);
  if (!reader) return veskfs::Fail(ErrorCodeOf(status), nullptr);
  return reader.release();
}

// As a directory of the OS is listed: the path names a directory, read up to
// its last '/' and the start of the names wanted.
IFileEnum* SevenZipFileSystem::CreateEnum(const char* path) {
  const std::string_view text(path);
  const Target target = Locate(text);
  if (!target.IsDirectory()) {
    return veskfs::Fail(target.entry != nullptr ? ErrorCode::kNotADirectory : ErrorCode::kNotFound,
                        nullptr);
  }
  const size_t slash = text.rfind('/');
  const std::string_view dir =
      slash == std::string_view::npos ? std::string_view() : text.substr(0, slash);
  const std::string_view prefix = slash == std::string_view::npos ? text : text.substr(slash + 1);
  PathString scratch;
  std::string_view resolved;
  if (!ResolveDots(dir, scratch, &resolved)) return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  const std::pair<size_t, size_t> range = index_->Children(resolved, prefix);
  return new SevenZipEnum(archive_, index_, range.first, range.second, PathString(text));
}

bool SevenZipFileSystem::IsFileExist(const char* path, uint8_t* exists) {
  if (exists == nullptr) return false;
  const Target target = Locate(path);
  *exists = target.entry != nullptr && !target.IsDirectory() ? 1 : 0;
  return true;
}

bool SevenZipFileSystem::IsDirectoryExist(const char* path, uint8_t* exists) {
  if (exists == nullptr) return false;
  *exists = Locate(path).IsDirectory() ? 1 : 0;
  return true;
}

bool SevenZipFileSystem::Stat(const char* path, FileInfo* info) {
  if (info == nullptr) return veskfs::Fail(ErrorCode::kBadArgument, false);
  const Target target = Locate(path);
  FileInfo result;
  if (target.top) {
    result.type = FileType::kDirectory;
    result.flags = kInfoReadOnly;
  } else if (target.entry != nullptr) {
    result = SevenZipEntryInfo(*archive_, *target.entry);
  }
  *info = result;
  return true;
}

}  // namespace veskfs
