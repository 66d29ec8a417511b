// Changes to a mount's tree by vesk path: removing an entry, renaming one,
// making a directory with its parents. Each acts on the root writing uses
// (OverlayFileSystem::WritingRoot) and nowhere else: an entry that only a
// read-only root (or an archive) has is refused as read-only, and once an
// entry is removed from the writable root, an entry of the same name in
// another root is what the name shows again. Every system path changed is
// first checked against the read-only roots of every mount by identity
// (root_identity.h), as veskFSCreateDirectory checks its path.
//
// Each takes its vesk paths normalised and followed by a NUL (a path without
// any ':' is taken inside "app:"), holds the table's lock shared while it
// works, and on failure sets the reason and changes nothing.
#ifndef VESKFS_MOUNT_TREE_CHANGES_H
#define VESKFS_MOUNT_TREE_CHANGES_H

#include <string_view>

namespace veskfs {

// Removes the file, or the empty directory, that text names.
bool RemoveVeskPath(std::string_view text);

// Renames from to to, replacing a file at to in one step where the OS can.
// Both must be in the same writable root (one mount name), else not
// supported.
bool RenameVeskPath(std::string_view from, std::string_view to);

// Makes the directory text names and every missing one above it; true also
// when it is a directory already.
bool MakeVeskDirectory(std::string_view text);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_TREE_CHANGES_H
