#include "core/path.h"

namespace veskfs {

bool ResolveDots(std::string_view path, PathString& scratch, std::string_view* resolved) {
  bool asWritten = true;
  for (PathComponents parts(path); asWritten && parts.Next();) {
    const std::string_view part = parts.part();
    if ((part.empty() && !parts.last()) || IsDotOrDotDot(part)) asWritten = false;
  }
  if (asWritten) {
    *resolved = !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    return true;
  }
  scratch.clear();
  for (PathComponents parts(path); parts.Next();) {
    const std::string_view part = parts.part();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (scratch.empty()) return false;
      const size_t cut = scratch.rfind('/');
      scratch.resize(cut == PathString::npos ? 0 : cut);
      continue;
    }
    if (!scratch.empty()) scratch.push_back('/');
    scratch.append(part);
  }
  *resolved = scratch;
  return true;
}

}  // namespace veskfs
