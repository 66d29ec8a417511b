// SevenZipEnum: the entries of one 7z archive directory, a range of its
// index. It shares the index and the archive's table, so it outlives the file
// system that made it.
#ifndef VESKFS_FS_SEVENZIP_SEVENZIP_ENUM_H
#define VESKFS_FS_SEVENZIP_SEVENZIP_ENUM_H

#include <cstddef>
#include <memory>

#include "core/text.h"
#include "fs/file_system.h"
#include "fs/sevenzip/sevenzip_header.h"
#include "fs/sevenzip/sevenzip_index.h"

namespace veskfs {

// What the archive says of an entry, as FileInfo: an archive is read-only.
FileInfo SevenZipEntryInfo(const SevenZipArchive& archive, const SevenZipEntry& entry);

class SevenZipEnum final : public IFileEnum {
 public:
  SevenZipEnum(std::shared_ptr<const SevenZipArchive> archive,
               std::shared_ptr<const SevenZipIndex> index, size_t first, size_t last,
               PathString relPath)
      : archive_(std::move(archive)),
        index_(std::move(index)),
        first_(first),
        last_(last),
        relPath_(std::move(relPath)) {}

  bool MoveNext() override;
  void Reset() override;
  bool GetName(char** name) override;
  bool GetFullName(char** name) override;
  bool IsDirectory() override;
  bool GetInfo(FileInfo* info) override;

 private:
  bool Positioned() const { return started_ && current_ < last_; }

  const std::shared_ptr<const SevenZipArchive> archive_;
  const std::shared_ptr<const SevenZipIndex> index_;
  const size_t first_;
  const size_t last_;
  const PathString relPath_;
  bool started_ = false;
  size_t current_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_ENUM_H
