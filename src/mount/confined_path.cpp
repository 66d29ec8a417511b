#include "mount/confined_path.h"

namespace veskfs {

bool ConfinePath(std::string_view path, PathString& out) {
  out.clear();
  if (!path.empty() && path.front() == '/') return false;
  const size_t firstEnd = path.find('/');
  if (path.substr(0, firstEnd).find(':') != std::string_view::npos) return false;
  out.reserve(path.size());
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    // Windows drops the dots and spaces that end a component, so "..." and
    // ".. " could name the parent there: such components are refused
    // everywhere, alike.
    if (part != "." && part != ".." && !part.empty() &&
        part.find_first_not_of(". ") == std::string_view::npos)
      return false;
    if (part == "..") {
      if (out.empty()) return false;  // above the root
      // out holds whole components, each followed by '/': drop the last one.
      const size_t cut = out.rfind('/', out.size() - 2);
      out.resize(cut == PathString::npos ? 0 : cut + 1);
    } else if (!part.empty() && part != ".") {
      out.append(part).append(1, '/');
    }
    start = end + 1;
  }
  // Every component was written with a '/' after it; the last keeps it only
  // when the path ended in one (or in "." or "..", which name a directory).
  const bool endsAsDirectory = path.empty() || path.back() == '/' ||
                               path.substr(path.rfind('/') + 1) == "." ||
                               path.substr(path.rfind('/') + 1) == "..";
  if (!out.empty() && !endsAsDirectory) out.pop_back();
  return true;
}

}  // namespace veskfs
