#include "os/directory_path.h"

#include "os/os.h"

namespace veskfs {

ErrorCode MakeDirectoryPath(const OsString& path, size_t existing) {
  const platform::Syscalls& os = platform::Calls();
  ErrorCode reason = ErrorCode::kNone;
  OsString prefix;
  for (size_t end = existing; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    // An empty component ("a//b", or the '/' at the end) makes nothing.
    if (end == existing || path[end - 1] == '/') continue;
    prefix.assign(path, 0, end);
    const ErrorCode made = os.createDirectory(prefix.c_str());
    // A directory that cannot be made may be there already, only hidden from
    // this process: the look at the end decides.
    if (made != ErrorCode::kNone && made != ErrorCode::kExists && reason == ErrorCode::kNone)
      reason = made;
  }
  FileType type;
  if (os.pathType(path.c_str(), &type) == ErrorCode::kNone && type == FileType::kDirectory)
    return ErrorCode::kNone;
  return reason != ErrorCode::kNone ? reason : ErrorCode::kExists;
}

}  // namespace veskfs
