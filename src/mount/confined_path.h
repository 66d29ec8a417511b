// The path a confined root opens: the rest of a vesk path with its "." and ".."
// components worked out as text, so that no ".." can climb above the root, not
// even through a symbolic link the OS would follow first.
#ifndef VESKFS_MOUNT_CONFINED_PATH_H
#define VESKFS_MOUNT_CONFINED_PATH_H

#include <string_view>

#include "core/path.h"
#include "core/text.h"
#include "os/os.h"

namespace veskfs {

// Sets out to path without its "." components and empty ones, each ".." taking
// the component before it away, and a trailing '/' kept. False, with out
// unspecified, when a ".." would climb above the root, when path is absolute
// (starts with '/', which covers "//server/share" once slashes are normalised)
// when its first component holds a ':' (a drive, "C:", or a drive-relative
// "C:x"), before or after its dots are worked out ("x/../C:"), when a component is made of dots and
// spaces only ("...", ".. ") without being "." or "..", or when the OS of aliased would take a
// component for something else than the entry it spells (IsAliasedName: on Windows a device, "NUL",
// "sub/aux.dat", or a name Windows trims, "f.txt."). "" and a path that climbs back to the root
// give "".
bool ConfinePath(std::string_view path, PathString& out,
                 AliasedNames aliased = platform::kAliasedNames);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_CONFINED_PATH_H
