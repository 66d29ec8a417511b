// SevenZipEnum: the entries of one 7z archive directory, a range of its
// index. It shares the index and the archive's table, so it outlives the file
// system that made it.
#ifndef VESKFS_FS_SEVENZIP_SEVENZIP_ENUM_H
#define VESKFS_FS_SEVENZIP_SEVENZIP_ENUM_H

#include <cstddef>
#include <memory>

#include "core/text.h"
#include "fs/archive_enum.h"
#include "fs/sevenzip/sevenzip_header.h"
#include "fs/sevenzip/sevenzip_index.h"

namespace veskfs {

// What the archive says of an entry, as FileInfo: an archive is read-only.
FileInfo SevenZipEntryInfo(const SevenZipArchive& archive, const SevenZipEntry& entry);

class SevenZipEnum final : public ArchiveEnum {
 public:
  SevenZipEnum(std::shared_ptr<const SevenZipArchive> archive,
               std::shared_ptr<const SevenZipIndex> index, size_t first, size_t last,
               PathString relPath)
      : ArchiveEnum(first, last, std::move(relPath)),
        archive_(std::move(archive)),
        index_(std::move(index)) {}

 private:
  std::string_view LeafAt(size_t place) const override { return index_->Leaf((*index_)[place]); }
  bool IsDirectoryAt(size_t place) const override { return (*index_)[place].directory; }
  FileInfo InfoAt(size_t place) const override {
    return SevenZipEntryInfo(*archive_, (*index_)[place]);
  }

  const std::shared_ptr<const SevenZipArchive> archive_;
  const std::shared_ptr<const SevenZipIndex> index_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_ENUM_H
