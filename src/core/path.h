// Paths as text, '/' between their components (slashes already normalised):
// the walk over the components, the lexical reading of "." and "..", and the
// drive at the start of a Windows path. Every user of a path's components
// walks them here, so that all of them split a path alike.
#ifndef VESKFS_CORE_PATH_H
#define VESKFS_CORE_PATH_H

#include <cstddef>
#include <string_view>

#include "core/text.h"

namespace veskfs {

// The components of a path, first to last: the text before the first '/',
// between two, and after the last, empty ones included. "a//b/" has "a", "",
// "b" and ""; "" has one empty component.
//
//   PathComponents parts(path);
//   while (parts.Next()) use(parts.part());
class PathComponents {
 public:
  explicit PathComponents(std::string_view path) : path_(path) {}

  // Steps to the next component; false after the last.
  bool Next() {
    if (next_ == std::string_view::npos) return false;
    start_ = next_;
    const size_t slash = path_.find('/', start_);
    end_ = slash == std::string_view::npos ? path_.size() : slash;
    next_ = slash == std::string_view::npos ? std::string_view::npos : slash + 1;
    return true;
  }

  // The current component.
  std::string_view part() const { return path_.substr(start_, end_ - start_); }
  bool first() const { return start_ == 0; }
  // No '/' follows the current component.
  bool last() const { return next_ == std::string_view::npos; }
  // The text after the current component: its '/' and what follows, or "".
  std::string_view rest() const { return path_.substr(end_); }

 private:
  std::string_view path_;
  size_t start_ = 0;
  size_t end_ = 0;
  size_t next_ = 0;  // where the next component starts; npos after the last
};

// Whether a component is "." or "..".
inline bool IsDotOrDotDot(std::string_view part) {
  return part == "." || part == "..";
}

// path as the OS would read a directory's path, worked out as text: "." and
// empty components dropped, each ".." taking away the component before it,
// what is left joined by '/', with no '/' at either end ("a/./b/../c/" gives
// "a/c"). False when a ".." has nothing left to take away. A path that has
// none of these, but for one '/' at its end, is its own answer less that '/'
// (most paths: nothing is copied); any other is built in scratch. *resolved is
// a view of path or of scratch.
bool ResolveDots(std::string_view path, PathString& scratch, std::string_view* resolved);

// How many bytes at the start of a path name a drive, whose ':' belongs to the
// root and never separates a directory from a name: 2 for "X:" (X an ASCII
// letter) on Windows; 0 elsewhere, where "Z:" is a name like any other.
inline size_t DriveNameLength(std::string_view path) {
#ifdef _WIN32
  if (path.size() < 2 || path[1] != ':') return 0;
  const char letter = path[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z') ? 2 : 0;
#else
  (void)path;
  return 0;
#endif
}

}  // namespace veskfs

#endif  // VESKFS_CORE_PATH_H
