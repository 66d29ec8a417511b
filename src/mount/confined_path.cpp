#include "mount/confined_path.h"

#include "core/path.h"

namespace veskfs {

bool ConfinePath(std::string_view path, PathString& out, AliasedNames aliased) {
  out.clear();
  if (!path.empty() && path.front() == '/') return false;
  const size_t firstEnd = path.find('/');
  if (path.substr(0, firstEnd).find(':') != std::string_view::npos) return false;
  for (PathComponents parts(path); parts.Next();) {
    // Windows drops the dots and spaces that end a component, so "..." and
    // ".. " could name the parent there: such components are refused
    // everywhere, alike.
    const std::string_view part = parts.part();
    if (!IsDotOrDotDot(part) && !part.empty() &&
        part.find_first_not_of(". ") == std::string_view::npos)
      return false;
    // A device would be opened instead of a file of the root, and a trimmed
    // name would reach the entry of another spelling.
    if (IsAliasedName(part, aliased)) return false;
  }
  PathString scratch;
  std::string_view resolved;
  if (!ResolveDots(path, scratch, &resolved)) return false;  // above the root
  // Nor may a drive come first once the dots are worked out ("x/../C:/f").
  if (resolved.substr(0, resolved.find('/')).find(':') != std::string_view::npos) return false;
  out.assign(resolved);
  // The last component keeps a '/' after it only when the path ended in one
  // (or in "." or "..", which name a directory).
  const std::string_view lastPart = path.substr(path.rfind('/') + 1);
  const bool endsAsDirectory = path.empty() || path.back() == '/' || IsDotOrDotDot(lastPart);
  if (!out.empty() && endsAsDirectory) out.push_back('/');
  return true;
}

}  // namespace veskfs
