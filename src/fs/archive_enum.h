// ArchiveEnum: the entries of one directory of an archive's index (fs/range_enum.h).
// It shares the index, so it outlives the file system that made it.
#ifndef VESKFS_FS_ARCHIVE_ENUM_H
#define VESKFS_FS_ARCHIVE_ENUM_H

#include <cstddef>
#include <string_view>

#include "fs/archive_index.h"
#include "fs/range_enum.h"

namespace veskfs {

// What the index knows of an entry, as FileInfo: an archive is read-only.
FileInfo ArchiveEntryInfo(const ArchiveEntry& entry);

struct ArchiveListing {
  static std::string_view Name(const ArchiveIndex& index, size_t i) { return index.Leaf(index[i]); }
  static bool IsDirectory(const ArchiveIndex& index, size_t i) { return index[i].IsDirectory(); }
  static FileInfo Info(const ArchiveIndex& index, size_t i) { return ArchiveEntryInfo(index[i]); }
};
using ArchiveEnum = RangeEnum<ArchiveIndex, ArchiveListing>;

}  // namespace veskfs

#endif  // VESKFS_FS_ARCHIVE_ENUM_H
