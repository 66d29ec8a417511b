// Finding an archive's central directory from the records at its end: the
// end-of-central-directory record, and the ZIP64 locator and record before it
// when the archive needs them.
#ifndef VESKFS_FS_ZIP_ZIP_DIRECTORY_END_H
#define VESKFS_FS_ZIP_ZIP_DIRECTORY_END_H

#include <cstdint>

#include "fs/archive_status.h"
#include "fs/byte_source.h"

namespace veskfs {

struct ZipDirectoryPlace {
  uint64_t offset;   // of the first central header in the file
  uint64_t size;     // bytes of the central directory
  uint64_t entries;  // as the end record counts them
  bool zip64;        // the count is exact (else it may have wrapped at 65,536)
  // Added to every offset the archive records: bytes put in front of the
  // archive after it was written (a self-extractor's program).
  uint64_t shift;
};

// kOk with *place filled, kNotArchive when the file has no end record, or why
// the records found cannot be used.
ZipStatus FindZipDirectory(const ByteSource& archive, ZipDirectoryPlace* place);

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_DIRECTORY_END_H
