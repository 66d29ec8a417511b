// Descent's HOG: "DHF", then each file as a 17-byte record (a name of up to
// 12 bytes and a NUL, the size) followed by its data, to the end of the file.
#ifndef VESKFS_FS_HOG_HOG_ARCHIVE_H
#define VESKFS_FS_HOG_HOG_ARCHIVE_H

#include <memory>

#include "fs/archive_status.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"

namespace veskfs {

// A file system over the archive in source, or null with *status saying why
// not (kNotArchive: not of this format) and the last error set.
std::unique_ptr<IFileSystem> OpenHogBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status);

}  // namespace veskfs

#endif  // VESKFS_FS_HOG_HOG_ARCHIVE_H
