// SevenZipFileSystem: a 7z archive as a read-only directory tree. Mounting
// reads the headers only; files are decoded when read, through the archive's
// solid-block cache. No mode but reading opens a file. Its own state is fixed
// after mounting (the cache has its own lock), so threads may use one at once.
#ifndef VESKFS_FS_SEVENZIP_SEVENZIP_FILE_SYSTEM_H
#define VESKFS_FS_SEVENZIP_SEVENZIP_FILE_SYSTEM_H

#include <memory>
#include <string_view>

#include "fs/archive_lookup.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"
#include "fs/sevenzip/sevenzip_block_cache.h"
#include "fs/sevenzip/sevenzip_header.h"
#include "fs/sevenzip/sevenzip_index.h"

namespace veskfs {

// A file system over the 7z archive in source, or null with *status saying
// why not and the last error set.
std::unique_ptr<IFileSystem> OpenSevenZipBackend(std::shared_ptr<const ByteSource> source,
                                                 SevenZipStatus* status);

class SevenZipFileSystem final : public IFileSystem {
 public:
  SevenZipFileSystem(std::shared_ptr<const SevenZipArchive> archive,
                     std::shared_ptr<const SevenZipIndex> index,
                     std::shared_ptr<SolidBlockCache> cache)
      : archive_(std::move(archive)), index_(std::move(index)), cache_(std::move(cache)) {}

  IFile* CreateFile(const char* path, int32_t mode) override;
  IFileEnum* CreateEnum(const char* path) override;
  bool IsFileExist(const char* path, uint8_t* exists) override;
  bool IsDirectoryExist(const char* path, uint8_t* exists) override;
  bool Stat(const char* path, FileInfo* info) override;

  SolidBlockCache& cache() const { return *cache_; }
  const SevenZipIndex& index() const { return *index_; }

 private:
  using Target = ArchiveTarget<SevenZipEntry>;
  Target Locate(std::string_view path) const;

  const std::shared_ptr<const SevenZipArchive> archive_;
  const std::shared_ptr<const SevenZipIndex> index_;
  const std::shared_ptr<SolidBlockCache> cache_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_FILE_SYSTEM_H
