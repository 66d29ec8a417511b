#include "mount/mount_target.h"

#include "core/error.h"

namespace veskfs {

bool CheckMountFlags(uint32_t flags) {
  if ((flags & ~kMountFlags) != 0) return Fail(ErrorCode::kBadArgument, false);
  // A root goes after the others or in front of them, not both.
  if ((flags & VESKFS_MOUNT_APPEND) != 0 && (flags & VESKFS_MOUNT_PREPEND) != 0)
    return Fail(ErrorCode::kBadArgument, false);
  return true;
}

bool SplitMountTarget(std::string_view text, PathString& name, PathString& point) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return Fail(ErrorCode::kBadArgument, false);
  std::string_view rest = text.substr(colon + 1);
  // A mount point is a directory inside the name: each component a name of
  // its own, so that the directories on the way are the ones it spells.
  for (size_t start = 0; start < rest.size();) {
    const size_t slash = rest.find('/', start);
    const std::string_view component = rest.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (component.empty() || component == "." || component == "..")
      return Fail(ErrorCode::kBadArgument, false);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  name.assign(text.substr(0, colon + 1));
  point.assign(rest);
  if (!point.empty() && point.back() != '/') point.push_back('/');
  return true;
}

}  // namespace veskfs
