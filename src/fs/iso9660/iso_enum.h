// IsoEnum: the entries of one directory of an image, a range of its index. It
// shares the index, so it outlives the file system that made it.
#ifndef VESKFS_FS_ISO9660_ISO_ENUM_H
#define VESKFS_FS_ISO9660_ISO_ENUM_H

#include <cstddef>
#include <memory>

#include "core/text.h"
#include "fs/file_system.h"
#include "fs/iso9660/iso_index.h"

namespace veskfs {

// What the index knows of an entry, as FileInfo: an image is read-only.
FileInfo IsoEntryInfo(const IsoEntry& entry);

class IsoEnum final : public IFileEnum {
 public:
  // Walks index entries [first, last); relPath is put in front of every full
  // name.
  IsoEnum(std::shared_ptr<const IsoIndex> index, size_t first, size_t last, PathString relPath)
      : index_(std::move(index)), first_(first), last_(last), relPath_(std::move(relPath)) {}

  bool MoveNext() override;
  void Reset() override;
  bool GetName(char** name) override;
  bool GetFullName(char** name) override;
  bool IsDirectory() override;
  bool GetInfo(FileInfo* info) override;

 private:
  bool Positioned() const { return started_ && current_ < last_; }

  const std::shared_ptr<const IsoIndex> index_;
  const size_t first_;
  const size_t last_;
  const PathString relPath_;
  bool started_ = false;
  size_t current_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ISO9660_ISO_ENUM_H
