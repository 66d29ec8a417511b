// Whether a system path lies in or under a root, decided by what the OS
// resolves the path to, not by its text: however a directory is spelt (other
// separators, "." and "..", a link to it, a relative path, and on Windows a
// short name, another case, trailing dots, a "\\?\" or "\\.\" prefix, another
// drive mapping), it is the same entry, with the same identity.
#ifndef VESKFS_MOUNT_ROOT_IDENTITY_H
#define VESKFS_MOUNT_ROOT_IDENTITY_H

#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/text.h"
#include "os/os.h"

namespace veskfs {

// The identity of the entry at systemPath (normalised), links followed; false,
// with the last error set, when the OS cannot tell it.
bool LearnIdentity(const PathString& systemPath, platform::EntryIdentity* identity);

// Whether path (a normalised system path) is in or under one of roots: the
// nearest entry that exists at or above it (components taken off the end of
// its text, each shorter text asked of the OS as the OS would read the whole
// path), or a directory above that entry as the OS resolves it, has the
// identity of a root. On failure, *reason is why the OS could not tell (and
// the answer is false); kNone otherwise. One OS walk from the entry up to the
// top of its tree, after one failed look-up for each missing component.
bool InOrUnderAny(std::string_view path, const std::vector<platform::EntryIdentity>& roots,
                  ErrorCode* reason);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_ROOT_IDENTITY_H
