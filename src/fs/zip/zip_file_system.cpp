#include "fs/zip/zip_file_system.h"

#include "fs/file_source.h"
#include "fs/zip/zip_entry_reader.h"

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

IFile* ZipFileSystem::OpenEntry(const ArchiveEntry& entry) {
  ZipStatus status;
  std::unique_ptr<ZipEntryReader> reader = ZipEntryReader::Open(archive(), entry, &status);
  if (!reader) return veskfs::Fail(ErrorCodeOf(status), nullptr);
  return reader.release();
}

}  // namespace veskfs
