#include "core/error.h"

namespace veskfs {
namespace {

// A plain integer with a constant initialiser: no constructor runs per thread.
thread_local int32_t tLastError = VESKFS_ERR_NONE;

// Indexed by code; the order of the header's constants.
constexpr const char* kTexts[] = {
    "no error",
    "no such file or directory",
    "not a directory",
    "is a directory",
    "already exists",
    "permission denied",
    "no space left on the device",
    "read-only file system",
    "input/output error",
    "bad argument",
    "name cannot be converted",
    "path too long",
    "too many open files",
    "out of memory",
    "not mounted",
    "operation not supported",
};
static_assert(sizeof kTexts / sizeof kTexts[0] == VESKFS_ERR_NOT_SUPPORTED + 1,
              "one sentence for every code");

}  // namespace

void SetError(ErrorCode code) noexcept {
  tLastError = static_cast<int32_t>(code);
}

ErrorCode LastError() noexcept {
  return static_cast<ErrorCode>(tLastError);
}

void ClearError() noexcept {
  tLastError = VESKFS_ERR_NONE;
}

const char* ErrorText(int32_t code) noexcept {
  if (code < 0 || code > VESKFS_ERR_NOT_SUPPORTED) return "unknown error";
  return kTexts[code];
}

}  // namespace veskfs
