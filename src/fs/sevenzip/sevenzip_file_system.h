// SevenZipFileSystem: a 7z archive as a read-only directory tree (the shared
// tree of fs/archive_file_system.h over the index of its files). Mounting
// reads the headers only; files are decoded when read, through the archive's
// solid-block cache. Its own state is fixed after mounting (the cache has its
// own lock), so threads may use one at once.
#ifndef VESKFS_FS_SEVENZIP_SEVENZIP_FILE_SYSTEM_H
#define VESKFS_FS_SEVENZIP_SEVENZIP_FILE_SYSTEM_H

#include <memory>

#include "fs/archive_file_system.h"
#include "fs/archive_index.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"
#include "fs/sevenzip/sevenzip_block_cache.h"
#include "fs/sevenzip/sevenzip_header.h"

namespace veskfs {

// A file system over the 7z archive in source, or null with *status saying
// why not and the last error set.
std::unique_ptr<IFileSystem> OpenSevenZipBackend(std::shared_ptr<const ByteSource> source,
                                                 SevenZipStatus* status);

class SevenZipFileSystem final : public ArchiveFileSystem {
 public:
  SevenZipFileSystem(std::shared_ptr<const ByteSource> source,
                     std::shared_ptr<const ArchiveIndex> index,
                     std::shared_ptr<SolidBlockCache> cache)
      : ArchiveFileSystem(std::move(source), std::move(index)), cache_(std::move(cache)) {}

  SolidBlockCache& cache() const { return *cache_; }
  const ArchiveIndex& index() const { return archive_index(); }

 private:
  IFile* OpenEntry(const ArchiveEntry& entry) override;

  const std::shared_ptr<SolidBlockCache> cache_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_FILE_SYSTEM_H
