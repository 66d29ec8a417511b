// Gothic's VDF: a 256-byte comment, a 16-byte signature ("PSVDSC_V2.00"
// and a line end of either game), the count of records, a timestamp (an
// MS-DOS date and time, the modification time of every entry), the offset
// of the catalogue and the version (0x50). The catalogue is a tree of 80-byte
// records (a name of up to 64 bytes padded with spaces; for a directory the
// place of its first record, for a file the offset of its data; the size;
// flags: a directory, the last record of its directory), read from the
// first record, which starts the top directory.
#ifndef VESKFS_FS_VDF_VDF_ARCHIVE_H
#define VESKFS_FS_VDF_VDF_ARCHIVE_H

#include <memory>

#include "fs/archive_status.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"

namespace veskfs {

// A file system over the archive in source, or null with *status saying why
// not (kNotArchive: not of this format) and the last error set.
std::unique_ptr<IFileSystem> OpenVdfBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status);

}  // namespace veskfs

#endif  // VESKFS_FS_VDF_VDF_ARCHIVE_H
