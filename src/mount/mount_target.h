// What a mount call asks for before anything is opened: the flags it may be
// given, and the name and mount point its first argument writes. Every
// function that mounts (veskFSMount and the calls built on it) checks its
// flags here, so that one rule holds for all of them.
#ifndef VESKFS_MOUNT_MOUNT_TARGET_H
#define VESKFS_MOUNT_MOUNT_TARGET_H

#include <cstdint>
#include <string_view>

#include "core/text.h"
#include "mount/mount_root.h"
#include "veskfs.h"

namespace veskfs {

// Every flag a mount may be given: where the root goes, and what it keeps.
constexpr uint32_t kMountFlags = VESKFS_MOUNT_APPEND | VESKFS_MOUNT_PREPEND | kRootFlags;

// Whether flags may be given together: only known bits, and not both
// VESKFS_MOUNT_APPEND and VESKFS_MOUNT_PREPEND. False, with the last error
// set to bad argument, when not.
bool CheckMountFlags(uint32_t flags);

// Whether a root mounted with flags goes to a name already mounted (after its
// roots, or in front of them) instead of failing there.
inline bool AddsToName(uint32_t flags) {
  return (flags & (VESKFS_MOUNT_APPEND | VESKFS_MOUNT_PREPEND)) != 0;
}

// Splits text (normalised), "name:" or "name:point/", into the name, up to
// and including its first ':', and the mount point after it, with a '/' put
// after its last component when it has none ("" for the name's top). False,
// with the last error set to bad argument, for a text without ':' or a point
// with an empty component (a leading '/', "a//b"), "." or "..".
bool SplitMountTarget(std::string_view text, PathString& name, PathString& point);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_MOUNT_TARGET_H
