#include "fs/sevenzip/sevenzip_file_system.h"

#include "fs/archive_lookup.h"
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
  return LocateInArchive<SevenZipEntry>(
      path, [this](std::string_view resolved) { return index_->Find(resolved); },
      [](const SevenZipEntry& entry) { return entry.directory; });
}

IFile* SevenZipFileSystem::CreateFile(const char* path, int32_t mode) {
  if (!IsArchiveReadMode(mode)) return nullptr;
  const Target target = Locate(path);
  if (target.entry == nullptr) return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  if (target.directory) return veskfs::Fail(ErrorCode::kIsADirectory, nullptr);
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
  if (!MayList(target)) return nullptr;
  PathString scratch;
  std::string_view dir, prefix;
  if (!SplitArchiveListing(text, scratch, &dir, &prefix))
    return veskfs::Fail(ErrorCode::kNotFound, nullptr);
  const std::pair<size_t, size_t> range = index_->Children(dir, prefix);
  return new SevenZipEnum(archive_, index_, range.first, range.second, PathString(text));
}

bool SevenZipFileSystem::IsFileExist(const char* path, uint8_t* exists) {
  return AnswerExists(Locate(path).IsFile(), exists);
}

bool SevenZipFileSystem::IsDirectoryExist(const char* path, uint8_t* exists) {
  return AnswerExists(Locate(path).directory, exists);
}

bool SevenZipFileSystem::Stat(const char* path, FileInfo* info) {
  if (info == nullptr) return veskfs::Fail(ErrorCode::kBadArgument, false);
  const Target target = Locate(path);
  FileInfo result;
  if (target.top) {
    result = ArchiveTopInfo();
  } else if (target.entry != nullptr) {
    result = SevenZipEntryInfo(*archive_, *target.entry);
  }
  *info = result;
  return true;
}

}  // namespace veskfs
