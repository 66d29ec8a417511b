// Why an archive could not be mounted or an entry not opened.
#ifndef VESKFS_FS_ZIP_ZIP_STATUS_H
#define VESKFS_FS_ZIP_ZIP_STATUS_H

#include "core/error.h"

namespace veskfs {

enum class ZipStatus {
  kOk,
  kNotFound,      // no such file, or one that cannot be read at all
  kNotArchive,    // a file, but no end-of-central-directory record
  kCorrupt,       // the record or the table it points to is damaged
  kIoError,       // a read failed
  kNotSupported,  // a form this reader does not read (split archives, encryption, a method)
};

// The library's error code for a status: a damaged archive reads as an I/O
// error, a file that is no archive as not a directory.
ErrorCode ErrorCodeOf(ZipStatus status);

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_STATUS_H
