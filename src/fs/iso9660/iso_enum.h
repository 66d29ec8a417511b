// IsoEnum: the entries of one directory of an image, a range of its index
// (fs/range_enum.h). It shares the index, so it outlives the file system that
// made it.
#ifndef VESKFS_FS_ISO9660_ISO_ENUM_H
#define VESKFS_FS_ISO9660_ISO_ENUM_H

#include <cstddef>
#include <string_view>

#include "fs/iso9660/iso_index.h"
#include "fs/range_enum.h"

namespace veskfs {

// What the index knows of an entry, as FileInfo: an image is read-only.
FileInfo IsoEntryInfo(const IsoEntry& entry);

struct IsoListing {
  static std::string_view Name(const IsoIndex& index, size_t i) { return index.Name(index[i]); }
  static bool IsDirectory(const IsoIndex& index, size_t i) { return index[i].IsDirectory(); }
  static FileInfo Info(const IsoIndex& index, size_t i) { return IsoEntryInfo(index[i]); }
};
using IsoEnum = RangeEnum<IsoIndex, IsoListing>;

}  // namespace veskfs

#endif  // VESKFS_FS_ISO9660_ISO_ENUM_H
