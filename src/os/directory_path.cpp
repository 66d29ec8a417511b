#include "os/directory_path.h"

#include "os/os.h"

namespace veskfs {

ErrorCode MakeDirectoryPath(const OsString& path, size_t existing) {
  const platform::Syscalls& os = platform::Calls();
  ErrorCode reason = ErrorCode::kNone;
  ErrorCode last = ErrorCode::kExists;  // what making path itself gave
  OsString prefix;
  for (size_t end = existing; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    // An empty component ("a//b", or the '/' at the end) makes nothing.
    if (end == existing || path[end - 1] == '/') continue;
    prefix.assign(path, 0, end);
    const ErrorCode made = os.createDirectory(prefix.c_str());
    last = made;
    // A directory that cannot be made may be there already, only hidden from
    // this process: the look at the end decides.
    if (made != ErrorCode::kNone && made != ErrorCode::kExists && reason == ErrorCode::kNone)
      reason = made;
  }
  if (last == ErrorCode::kNone) return ErrorCode::kNone;  // made now
  FileType type;
  const ErrorCode looked = os.pathType(path.c_str(), &type);
  if (looked == ErrorCode::kNone && type == FileType::kDirectory) return ErrorCode::kNone;
  if (reason != ErrorCode::kNone) return reason;
  return looked != ErrorCode::kNone ? looked : ErrorCode::kExists;  // a file is there
}

}  // namespace veskfs
