// ZipEnum: the entries of one archive directory, a range of its index
// (fs/range_enum.h). It shares the index, so it outlives the file system that
// made it.
#ifndef VESKFS_FS_ZIP_ZIP_ENUM_H
#define VESKFS_FS_ZIP_ZIP_ENUM_H

#include <cstddef>
#include <string_view>

#include "fs/range_enum.h"
#include "fs/zip/zip_index.h"

namespace veskfs {

// What the index knows of an entry, as FileInfo: an archive is read-only.
FileInfo ZipEntryInfo(const ZipEntry& entry);

struct ZipListing {
  static std::string_view Name(const ZipIndex& index, size_t i) { return index.Leaf(index[i]); }
  static bool IsDirectory(const ZipIndex& index, size_t i) { return index[i].IsDirectory(); }
  static FileInfo Info(const ZipIndex& index, size_t i) { return ZipEntryInfo(index[i]); }
};
using ZipEnum = RangeEnum<ZipIndex, ZipListing>;

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_ENUM_H
