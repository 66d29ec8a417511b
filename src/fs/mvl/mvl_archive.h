// Descent's MVL: "DMVL", the count of files, a table of 17-byte records (a
// name of up to 12 bytes and a NUL, the size), then the files' data one after
// the other in the table's order.
#ifndef VESKFS_FS_MVL_MVL_ARCHIVE_H
#define VESKFS_FS_MVL_MVL_ARCHIVE_H

#include <memory>

#include "fs/archive_status.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"

namespace veskfs {

// A file system over the archive in source, or null with *status saying why
// not (kNotArchive: not of this format) and the last error set.
std::unique_ptr<IFileSystem> OpenMvlBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status);

}  // namespace veskfs

#endif  // VESKFS_FS_MVL_MVL_ARCHIVE_H
