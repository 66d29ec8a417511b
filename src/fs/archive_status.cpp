/*
 * Turns an archive status into a library error code; damage and a failed read come out the same.
 */
#include "fs/archive_status.h"

namespace veskfs {

ErrorCode ErrorCodeOf(ArchiveStatus status) {
  switch (status) {
    case ArchiveStatus::kOk:
      return ErrorCode::kNone;
    case ArchiveStatus::kNotFound:
      return ErrorCode::kNotFound;
    case ArchiveStatus::kNotArchive:
      return ErrorCode::kNotADirectory;
    case ArchiveStatus::kNotSupported:
      return ErrorCode::kNotSupported;
    case ArchiveStatus::kCorrupt:
    case ArchiveStatus::kIoError:
      break;
  }
  // Also reached by a value outside the enum.
  return ErrorCode::kIo;
}

}  // namespace veskfs
