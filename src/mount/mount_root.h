// One root of a mount: a file system, the flags it was mounted with, and the
// system path it was mounted from.
#ifndef VESKFS_MOUNT_MOUNT_ROOT_H
#define VESKFS_MOUNT_MOUNT_ROOT_H

#include <cstdint>
#include <memory>

#include "backend/interfaces.h"
#include "backend/text.h"
#include "veskfs.h"

namespace veskfs {

// The flags a root keeps (VESKFS_MOUNT_APPEND says how it was added, not what
// it is, and is not kept).
constexpr uint32_t kRootFlags =
    VESKFS_MOUNT_READ_ONLY | VESKFS_MOUNT_CONFINED | VESKFS_MOUNT_CASE_INSENSITIVE;

struct MountRoot {
  std::unique_ptr<IFileSystem> fs;  // never null in a stored root
  uint32_t flags = 0;               // of kRootFlags
  PathString systemPath;            // as mounted, slashes normalised

  bool readOnly() const { return (flags & VESKFS_MOUNT_READ_ONLY) != 0; }
  bool confined() const { return (flags & VESKFS_MOUNT_CONFINED) != 0; }
  bool caseInsensitive() const { return (flags & VESKFS_MOUNT_CASE_INSENSITIVE) != 0; }
};

// The file system a mount of systemPath (normalised) reads: the native
// directory it names, or null when it names none. This is the one place that
// decides what kind of root a system path makes.
std::unique_ptr<IFileSystem> OpenMountRoot(const PathString& systemPath);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_MOUNT_ROOT_H
