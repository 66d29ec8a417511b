/*
 * Maps the outcome of mounting or opening an entry to the library's error codes.
 */
#include "fs/zip/zip_status.h"

namespace veskfs {

ErrorCode ErrorCodeOf(ZipStatus status) {
  switch (status) {
    case ZipStatus::kOk:
      return ErrorCode::kNone;
    case ZipStatus::kNotFound:
      return ErrorCode::kNotFound;
    case ZipStatus::kNotArchive:
      return ErrorCode::kNotADirectory;
    case ZipStatus::kNotSupported:
      return ErrorCode::kNotSupported;
    case ZipStatus::kCorrupt:
    case ZipStatus::kIoError:
      // With no default label, compilers can warn about a status left without a case.
      break;
  }
  return ErrorCode::kIo;
}

}  // namespace veskfs
