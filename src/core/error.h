// The library's error channel: why the last failing call of a thread failed.
//
// Each thread has one slot. A failure path sets it; nothing ever resets it
// but veskfsClearError, so a host reads it after a call that returned its
// failure value, as it reads errno. A call that succeeds leaves it as it
// found it, also when it got there through tries that failed (ErrorOnEntry).
// Setting it costs one store to thread-local memory and happens only where a
// call fails: the paths that succeed never touch it.
#ifndef VESKFS_CORE_ERROR_H
#define VESKFS_CORE_ERROR_H

#include <cstdint>

#include "veskfs.h"

namespace veskfs {

// The codes of the header, under names for the library's own code.
enum class ErrorCode : int32_t {
  kNone = VESKFS_ERR_NONE,
  kNotFound = VESKFS_ERR_NOT_FOUND,
  kNotADirectory = VESKFS_ERR_NOT_A_DIRECTORY,
  kIsADirectory = VESKFS_ERR_IS_A_DIRECTORY,
  kExists = VESKFS_ERR_EXISTS,
  kPermissionDenied = VESKFS_ERR_PERMISSION_DENIED,
  kNoSpace = VESKFS_ERR_NO_SPACE,
  kReadOnlyFileSystem = VESKFS_ERR_READ_ONLY_FILE_SYSTEM,
  kIo = VESKFS_ERR_IO,
  kBadArgument = VESKFS_ERR_BAD_ARGUMENT,
  kBadName = VESKFS_ERR_BAD_NAME,
  kPathTooLong = VESKFS_ERR_PATH_TOO_LONG,
  kTooManyOpenFiles = VESKFS_ERR_TOO_MANY_OPEN_FILES,
  kOutOfMemory = VESKFS_ERR_OUT_OF_MEMORY,
  kNotMounted = VESKFS_ERR_NOT_MOUNTED,
  kNotSupported = VESKFS_ERR_NOT_SUPPORTED,
};

// Stores code as this thread's last error.
void SetError(ErrorCode code) noexcept;
// This thread's last error; kNone when no call has failed since the start or
// the last ClearError.
ErrorCode LastError() noexcept;
void ClearError() noexcept;

// The failure value, after setting code: `return Fail(ErrorCode::kX, nullptr);`
template <typename Result>
Result Fail(ErrorCode code, Result failure) noexcept {
  SetError(code);
  return failure;
}

// The last error as a call found it, for a call that may succeed only after
// tries that failed and set it (another root, another spelling, a directory
// made first): made before the first try, Restore() on success puts back what
// the host had.
class ErrorOnEntry {
 public:
  ErrorOnEntry() noexcept : found_(LastError()) {}
  void Restore() const noexcept { SetError(found_); }
  // result, after Restore() when it is a success (converts to true).
  template <typename Result>
  Result Kept(Result result) const noexcept {
    if (result) Restore();
    return result;
  }

 private:
  const ErrorCode found_;
};

// A static English sentence for a code of the header; "unknown error" for any
// other number.
const char* ErrorText(int32_t code) noexcept;

}  // namespace veskfs

#endif  // VESKFS_CORE_ERROR_H
