/*
 * Turns one index entry into a FileInfo, with time and size looked up in the archive's tables.
 */
#include "fs/sevenzip/sevenzip_enum.h"

namespace veskfs {

FileInfo SevenZipEntryInfo(const SevenZipArchive& archive, const SevenZipEntry& entry) {
  FileInfo info;
  info.type = entry.directory ? FileType::kDirectory : FileType::kFile;
  info.flags = kInfoReadOnly;
  // Without a file record there is nothing to look up, and files must not be indexed.
  if (entry.file == kNoSevenZipStream) return info;
  const SevenZipFile& file = archive.files[entry.file];
  info.modified = file.modified;
  if (!entry.directory && file.stream != kNoSevenZipStream)
    info.size = static_cast<int64_t>(archive.streams[file.stream].size);
  return info;
}

}  // namespace veskfs
