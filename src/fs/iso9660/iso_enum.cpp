/*
 * Turns an index entry into the read-only FileInfo that both directory listings and path lookups
 * hand out.
 */
#include "fs/iso9660/iso_enum.h"

namespace veskfs {

FileInfo IsoEntryInfo(const IsoEntry& entry) {
  FileInfo info;
  info.type = entry.IsDirectory() ? FileType::kDirectory : FileType::kFile;
  info.size = static_cast<int64_t>(entry.size);
  info.modified = entry.modified;
  info.flags = kInfoReadOnly;
  return info;
}

}  // namespace veskfs
