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

// Which names of entries an OS takes for something else than the entry they
// spell, in its own directory.
enum class AliasedNames {
  kNone,     // every name is its own entry (POSIX)
  kWindows,  // devices, and names whose trailing dots and spaces are trimmed
};

// Whether the OS of rule would take the path component part for something
// else than an entry of that name in its directory. Under kWindows: a device
// ("CON", "PRN", "AUX", "NUL", "COM1" to "COM9", "LPT1" to "LPT9", "COM" and
// "LPT" followed by a superscript 1, 2 or 3, "CONIN$", "CONOUT$", in any ASCII
// case, with anything after a '.' or a ':' and with spaces before it, as
// "nul.txt", "Aux .dat", "COM1:"), or a name that ends in a dot or a space,
// which Windows trims ("f.txt." is "f.txt"); "." and ".." are neither. Under
// kNone nothing is.
bool IsAliasedName(std::string_view part, AliasedNames rule);

// path as the OS would read a directory's path, worked out as text: "." and
// empty components dropped, each ".." taking away the component before it,
// what is left joined by '/', with no '/' at either end ("a/./b/../c/" gives
// "a/c"). False when a ".." has nothing left to take away. A path that has
// none of these, but for one '/' at its end, is its own answer less that '/'
// (most paths: nothing is copied); any other is built in scratch. *resolved is
// a view of path or of scratch.
bool ResolveDots(std::string_view path, PathString& scratch, std::string_view* resolved);

}  // namespace veskfs

#endif  // VESKFS_CORE_PATH_H
