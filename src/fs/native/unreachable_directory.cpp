#include "fs/native/unreachable_directory.h"

#include "core/error.h"
#include "os/os.h"

namespace veskfs {

void SetErrorOfUnreachableDirectory(const OsString& path, ErrorCode reason) {
  SetError(reason);
  // "file.txt/": some systems call a file named with a '/' after it missing.
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  if (end < path.size() && reason == ErrorCode::kNotFound) {
    FileType named;
    if (platform::Calls().pathType(path.substr(0, end).c_str(), &named) == ErrorCode::kNone &&
        named != FileType::kDirectory)
      SetError(ErrorCode::kNotADirectory);
  }
}

}  // namespace veskfs
