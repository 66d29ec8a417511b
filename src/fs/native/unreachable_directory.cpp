#include "fs/native/unreachable_directory.h"

#include "core/error.h"
#include "os/os.h"

namespace veskfs {

void SetErrorOfUnreachableDirectory(const OsString& path) {
  SetErrorFromSystem();
  // "file.txt/": some systems call a file named with a '/' after it missing.
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  if (end < path.size() && LastError() == ErrorCode::kNotFound) {
    const uint32_t named = platform::calls().getFileAttributes(path.substr(0, end).c_str());
    if (named != platform::kInvalidAttributes && (named & platform::kDirectoryAttribute) == 0)
      SetError(ErrorCode::kNotADirectory);
  }
}

}  // namespace veskfs
