#include "messages.h"

#include <veskfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vesk {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vesk: %s\n", message.c_str());
  return kFailed;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "vesk: %s\nTry 'vesk --help'.\n", message.c_str());
  return kUsage;
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

namespace {

// The errno value of the system's own sentence for a library error code; 0
// where the library's sentence says it better.
int SystemErrorOf(int32_t code) {
  switch (code) {
    case VESKFS_ERR_NOT_FOUND:
      return ENOENT;
    case VESKFS_ERR_NOT_A_DIRECTORY:
      return ENOTDIR;
    case VESKFS_ERR_IS_A_DIRECTORY:
      return EISDIR;
    case VESKFS_ERR_EXISTS:
      return EEXIST;
    case VESKFS_ERR_PERMISSION_DENIED:
      return EACCES;
    case VESKFS_ERR_NO_SPACE:
      return ENOSPC;
    case VESKFS_ERR_IO:
      return EIO;
    case VESKFS_ERR_PATH_TOO_LONG:
      return ENAMETOOLONG;
    case VESKFS_ERR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case VESKFS_ERR_OUT_OF_MEMORY:
      return ENOMEM;
    default:
      return 0;
  }
}

}  // namespace

std::string LastReason() {
  const int32_t code = veskfsLastError();
  const int system = SystemErrorOf(code);
  return system != 0 ? std::strerror(system) : veskfsErrorText(code);
}

}  // namespace vesk
