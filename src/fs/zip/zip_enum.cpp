/*
 * Describes an entry alike for directory walks and Stat.
 */
#include "fs/zip/zip_enum.h"

namespace veskfs {

FileInfo ZipEntryInfo(const ZipEntry& entry) {
  FileInfo info;
  info.type = entry.IsDirectory() ? FileType::kDirectory : FileType::kFile;
  // Parse zeroes file sizes above INT64_MAX, so the cast fits.
  info.size = entry.IsDirectory() ? 0 : static_cast<int64_t>(entry.size);
  info.modified = entry.modified;
  info.flags = kInfoReadOnly;
  return info;
}

}  // namespace veskfs
