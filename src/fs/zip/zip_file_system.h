// ZipFileSystem: a zip archive as a read-only directory tree. Mounting reads
// the central directory only; entries are read when opened. No mode but
// reading opens a file. It keeps no state that its calls change, so threads
// may use one at once.
#ifndef VESKFS_FS_ZIP_ZIP_FILE_SYSTEM_H
#define VESKFS_FS_ZIP_ZIP_FILE_SYSTEM_H

#include <memory>
#include <string_view>

#include "core/text.h"
#include "fs/archive_lookup.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"
#include "fs/zip/zip_index.h"
#include "fs/zip/zip_status.h"

namespace veskfs {

// A file system over the archive in source, or null with *status saying why
// not and the last error set. Entries opened in it keep source alive.
std::unique_ptr<IFileSystem> OpenZipBackend(std::shared_ptr<const ByteSource> source,
                                            ZipStatus* status);
// The same over the archive file at path (UTF-8); path may be null.
std::unique_ptr<IFileSystem> OpenZipBackend(const char* path, ZipStatus* status);

class ZipFileSystem final : public IFileSystem {
 public:
  ZipFileSystem(std::shared_ptr<const ByteSource> archive, std::shared_ptr<const ZipIndex> index)
      : archive_(std::move(archive)), index_(std::move(index)) {}

  IFile* CreateFile(const char* path, int32_t mode) override;
  IFileEnum* CreateEnum(const char* path) override;
  bool IsFileExist(const char* path, uint8_t* exists) override;
  bool IsDirectoryExist(const char* path, uint8_t* exists) override;
  bool Stat(const char* path, FileInfo* info) override;

  const ZipIndex& index() const { return *index_; }
  const std::shared_ptr<const ByteSource>& archive() const { return archive_; }

 private:
  using Target = ArchiveTarget<ZipEntry>;
  Target Locate(std::string_view path) const;

  const std::shared_ptr<const ByteSource> archive_;
  const std::shared_ptr<const ZipIndex> index_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_FILE_SYSTEM_H
