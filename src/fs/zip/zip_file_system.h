// ZipFileSystem: a zip archive as a read-only directory tree
// (fs/archive_file_system.h). Mounting reads the central directory only;
// entries are read when opened, stored or deflated.
#ifndef VESKFS_FS_ZIP_ZIP_FILE_SYSTEM_H
#define VESKFS_FS_ZIP_ZIP_FILE_SYSTEM_H

#include <memory>

#include "fs/archive_file_system.h"
#include "fs/archive_status.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"
#include "fs/zip/zip_index.h"

namespace veskfs {

// A file system over the archive in source, or null with *status saying why
// not and the last error set. Entries opened in it keep source alive.
std::unique_ptr<IFileSystem> OpenZipBackend(std::shared_ptr<const ByteSource> source,
                                            ZipStatus* status);
// The same over the archive file at path (UTF-8); path may be null.
std::unique_ptr<IFileSystem> OpenZipBackend(const char* path, ZipStatus* status);

class ZipFileSystem final : public ArchiveFileSystem {
 public:
  ZipFileSystem(std::shared_ptr<const ByteSource> archive, std::shared_ptr<const ZipIndex> index)
      : ArchiveFileSystem(std::move(archive), std::move(index)) {}

  const ZipIndex& index() const { return static_cast<const ZipIndex&>(archive_index()); }

 private:
  IFile* OpenEntry(const ArchiveEntry& entry) override;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_FILE_SYSTEM_H
