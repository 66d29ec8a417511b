// What a path names in a file system, as its existence tests tell it: the one
// question that case lookup and layered mounts ask of a root.
#ifndef VESKFS_MOUNT_ENTRY_KIND_H
#define VESKFS_MOUNT_ENTRY_KIND_H

#include <cstdint>

#include "fs/file_system.h"

namespace veskfs {

enum class EntryKind { kNone, kFile, kDirectory };

// IFileSystem::EntryType: one question of the OS for a native directory,
// the two tests elsewhere (the file test first: the paths asked about are
// most often files, which then cost one test). No file system answers yes to
// both (an entry is a directory or it is not), so the order changes the cost,
// never the answer. A test that cannot answer counts as no.
inline EntryKind KindOf(IFileSystem& fs, const char* path) {
  switch (fs.EntryType(path)) {
    case FileType::kMissing:
      return EntryKind::kNone;
    case FileType::kDirectory:
      return EntryKind::kDirectory;
    default:
      return EntryKind::kFile;
  }
}

}  // namespace veskfs

#endif  // VESKFS_MOUNT_ENTRY_KIND_H
