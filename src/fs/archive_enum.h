// ArchiveEnum: the entries of one directory of an archive's index, a range of
// places [first, last) in it. The walking and the naming are here, once; each
// backend says what is at a place (its last part, whether it is a directory,
// its FileInfo). An enumerator shares its index, so it outlives the file
// system that made it.
#ifndef VESKFS_FS_ARCHIVE_ENUM_H
#define VESKFS_FS_ARCHIVE_ENUM_H

#include <cstddef>
#include <string_view>

#include "core/file_info.h"
#include "core/text.h"
#include "fs/file_system.h"

namespace veskfs {

class ArchiveEnum : public IFileEnum {
 public:
  // relPath is put in front of every full name.
  ArchiveEnum(size_t first, size_t last, PathString relPath)
      : first_(first), last_(last), relPath_(std::move(relPath)) {}

  bool MoveNext() final;
  void Reset() final;
  bool GetName(char** name) final;
  bool GetFullName(char** name) final;
  bool IsDirectory() final;
  bool GetInfo(FileInfo* info) final;

 private:
  virtual std::string_view LeafAt(size_t place) const = 0;
  virtual bool IsDirectoryAt(size_t place) const = 0;
  virtual FileInfo InfoAt(size_t place) const = 0;

  // On an entry: after a MoveNext that returned true.
  bool Positioned() const { return started_ && current_ < last_; }

  const size_t first_;
  const size_t last_;
  const PathString relPath_;
  bool started_ = false;
  size_t current_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ARCHIVE_ENUM_H
