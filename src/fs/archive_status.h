// Why an archive could not be mounted or an entry not opened: one set of
// reasons for every archive format, so that each gives the same error codes.
#ifndef VESKFS_FS_ARCHIVE_STATUS_H
#define VESKFS_FS_ARCHIVE_STATUS_H

#include "core/error.h"

namespace veskfs {

enum class ArchiveStatus {
  kOk,
  kNotFound,      // no such file, or one that cannot be read at all
  kNotArchive,    // a file, but not of the format (no signature, no end record)
  kCorrupt,       // the format's table, or the records it points to, are damaged
  kIoError,       // a read failed
  kNotSupported,  // a form this reader does not read (split archives, encryption, a method)
};

// The library's error code for a status: a damaged archive reads as an I/O
// error, a file that is no archive as not a directory.
ErrorCode ErrorCodeOf(ArchiveStatus status);

// The zip backend's name for it.
using ZipStatus = ArchiveStatus;

}  // namespace veskfs

#endif  // VESKFS_FS_ARCHIVE_STATUS_H
