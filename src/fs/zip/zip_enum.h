// ZipEnum: the entries of one archive directory, a range of its index. It
// shares the index, so it outlives the file system that made it.
#ifndef VESKFS_FS_ZIP_ZIP_ENUM_H
#define VESKFS_FS_ZIP_ZIP_ENUM_H

#include <cstddef>
#include <memory>

#include "core/text.h"
#include "fs/archive_enum.h"
#include "fs/zip/zip_index.h"

namespace veskfs {

// What the index knows of an entry, as FileInfo: an archive is read-only.
FileInfo ZipEntryInfo(const ZipEntry& entry);

class ZipEnum final : public ArchiveEnum {
 public:
  // Walks index entries [first, last); relPath is put in front of every full
  // name.
  ZipEnum(std::shared_ptr<const ZipIndex> index, size_t first, size_t last, PathString relPath)
      : ArchiveEnum(first, last, std::move(relPath)), index_(std::move(index)) {}

 private:
  std::string_view LeafAt(size_t place) const override { return index_->Leaf((*index_)[place]); }
  bool IsDirectoryAt(size_t place) const override { return (*index_)[place].IsDirectory(); }
  FileInfo InfoAt(size_t place) const override { return ZipEntryInfo((*index_)[place]); }

  const std::shared_ptr<const ZipIndex> index_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_ENUM_H
