// ArchiveEnum: the entries of one archive directory, a range of its index. It
// shares the index, so it outlives the file system that made it.
#ifndef VESKFS_FS_ARCHIVE_ENUM_H
#define VESKFS_FS_ARCHIVE_ENUM_H

#include <cstddef>
#include <memory>

#include "core/text.h"
#include "fs/archive_index.h"
#include "fs/file_system.h"

namespace veskfs {

// What the index knows of an entry, as FileInfo: an archive is read-only.
FileInfo ArchiveEntryInfo(const ArchiveEntry& entry);

class ArchiveEnum final : public IFileEnum {
 public:
  // Walks index entries [first, last); relPath is put in front of every full
  // name.
  ArchiveEnum(std::shared_ptr<const ArchiveIndex> index, size_t first, size_t last,
              PathString relPath)
      : index_(std::move(index)), first_(first), last_(last), relPath_(std::move(relPath)) {}

  bool MoveNext() override;
  void Reset() override;
  bool GetName(char** name) override;
  bool GetFullName(char** name) override;
  bool IsDirectory() override;
  bool GetInfo(FileInfo* info) override;

 private:
  // On an entry: after a MoveNext that returned true.
  bool Positioned() const { return started_ && current_ < last_; }

  const std::shared_ptr<const ArchiveIndex> index_;
  const size_t first_;
  const size_t last_;
  const PathString relPath_;
  bool started_ = false;
  size_t current_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ARCHIVE_ENUM_H
