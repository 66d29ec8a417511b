/*
 * Mounts a 7z archive and opens its entries. Mounting parses the headers, indexes the names and
 * then builds the block cache, going on only while the status is kOk. Opening an entry maps it to
 * its stream and makes a reader that shares the cache.
 */
#include "fs/sevenzip/sevenzip_file_system.h"

#include "fs/sevenzip/sevenzip_entry_reader.h"
#include "fs/sevenzip/sevenzip_index.h"

namespace veskfs {

std::unique_ptr<IFileSystem> OpenSevenZipBackend(std::shared_ptr<const ByteSource> source,
                                                 SevenZipStatus* status) {
  auto archive = std::make_shared<SevenZipArchive>();
  *status = ReadSevenZipArchive(source, archive.get());
  auto index = std::make_shared<ArchiveIndex>();
  if (*status == SevenZipStatus::kOk) *status = BuildSevenZipIndex(*archive, *index);
  if (*status != SevenZipStatus::kOk) return veskfs::Fail(ErrorCodeOf(*status), nullptr);
  // source is copied here because the file system takes it on the next line.
  auto cache = std::make_shared<SolidBlockCache>(source, std::move(archive));
  return std::make_unique<SevenZipFileSystem>(std::move(source), std::move(index),
                                              std::move(cache));
}

IFile* SevenZipFileSystem::OpenEntry(const ArchiveEntry& entry) {
  SevenZipStatus status;
  std::unique_ptr<SevenZipEntryReader> reader =
      SevenZipEntryReader::Open(cache_, SevenZipStreamOf(entry), &status);
  if (!reader) return veskfs::Fail(ErrorCodeOf(status), nullptr);
  // Ownership passes to the caller as a raw pointer.
  return reader.release();
}

}  // namespace veskfs
