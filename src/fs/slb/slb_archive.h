// SLB (Independence War): no signature; a version (0), the count of files and
// the offset of a table of 72-byte records (a path of up to 63 bytes after a
// leading '\', with '\' between its parts; the offset and the size of the
// data). A file is taken for one when the count and the offset are not 0 and
// the table's first record starts with '\' where the offset points.
#ifndef VESKFS_FS_SLB_SLB_ARCHIVE_H
#define VESKFS_FS_SLB_SLB_ARCHIVE_H

#include <memory>

#include "fs/archive_status.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"

namespace veskfs {

// A file system over the archive in source, or null with *status saying why
// not (kNotArchive: not of this format) and the last error set.
std::unique_ptr<IFileSystem> OpenSlbBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status);

}  // namespace veskfs

#endif  // VESKFS_FS_SLB_SLB_ARCHIVE_H
