// Quake's PAK: "PACK", then the offset and the length of a table of 64-byte
// records (a name of up to 56 bytes, NUL-padded, with '/' between its parts;
// the offset and the size of the data). Directories are implied by the names.
#ifndef VESKFS_FS_PAK_PAK_ARCHIVE_H
#define VESKFS_FS_PAK_PAK_ARCHIVE_H

#include <memory>

#include "fs/archive_status.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"

namespace veskfs {

// A file system over the archive in source, or null with *status saying why
// not (kNotArchive: not of this format) and the last error set.
std::unique_ptr<IFileSystem> OpenPakBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status);

}  // namespace veskfs

#endif  // VESKFS_FS_PAK_PAK_ARCHIVE_H
