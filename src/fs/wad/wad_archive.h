// Doom's WAD (IWAD and PWAD alike): the count of lumps and the offset of a
// table of 16-byte records (the offset and the size of the data, a name of up
// to 8 bytes). Every lump is a file at the top. A map's marker lump (E1M1,
// MAP01) is an empty file like any other, and the lumps that follow it keep
// their own names, as PhysicsFS lists them: of the maps' THINGS, LINEDEFS and
// the rest, the last in the table is the one listed.
#ifndef VESKFS_FS_WAD_WAD_ARCHIVE_H
#define VESKFS_FS_WAD_WAD_ARCHIVE_H

#include <memory>

#include "fs/archive_status.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"

namespace veskfs {

// A file system over the archive in source, or null with *status saying why
// not (kNotArchive: not of this format) and the last error set.
std::unique_ptr<IFileSystem> OpenWadBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status);

}  // namespace veskfs

#endif  // VESKFS_FS_WAD_WAD_ARCHIVE_H
