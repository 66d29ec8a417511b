#include "fs/native/unreachable_directory.h"

#include "core/error.h"
#include "os/os.h"

namespace veskfs {
namespace {

constexpr size_t kNoParent = static_cast<size_t>(-1);

// The length of the part of path[0, end) above its last component ("a/b/" and
// "a/b" give "a"'s, "/x" gives "/"'s); kNoParent when nothing is above it.
size_t ParentLength(const OsString& path, size_t end) {
  while (end > 0 && path[end - 1] == '/') --end;
  while (end > 0 && path[end - 1] != '/') --end;
  if (end == 0) return kNoParent;
  while (end > 1 && path[end - 1] == '/') --end;
  return end;
}

}  // namespace

void SetErrorOfUnreachableDirectory(const OsString& path, ErrorCode reason) {
  SetError(reason);
  if (reason != ErrorCode::kNotFound) return;
  // Some systems call "file.txt/" and "file.txt/x" missing where others say a
  // part of the path is not a directory: the nearest entry above that exists
  // tells, first "file.txt" itself when the path ends in '/'. Asked on this
  // failure only.
  size_t named = path.size();
  while (named > 1 && path[named - 1] == '/') --named;
  for (size_t above = named < path.size() ? named : ParentLength(path, path.size());
       above != kNoParent; above = ParentLength(path, above)) {
    FileType type;
    if (platform::Calls().pathType(path.substr(0, above).c_str(), &type) != ErrorCode::kNone)
      continue;
    if (type != FileType::kDirectory) SetError(ErrorCode::kNotADirectory);
    return;
  }
}

}  // namespace veskfs
