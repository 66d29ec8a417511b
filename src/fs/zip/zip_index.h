// ZipIndex: an archive's central directory, read once at mount time into the
// index every archive format builds (fs/archive_index.h). Of two files with
// one name the one later in the archive, by offset, is listed.
#ifndef VESKFS_FS_ZIP_ZIP_INDEX_H
#define VESKFS_FS_ZIP_ZIP_INDEX_H

#include "fs/archive_index.h"
#include "fs/archive_status.h"
#include "fs/byte_source.h"

namespace veskfs {

using ZipEntry = ArchiveEntry;

class ZipIndex final : public ArchiveIndex {
 public:
  // Reads the central directory of archive: kOk, or why not (the index is
  // then empty). Out of memory propagates as std::bad_alloc.
  ZipStatus Build(const ByteSource& archive);

 private:
  ZipStatus Parse(const ByteSource& archive);
};

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_INDEX_H
