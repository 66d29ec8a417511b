// What a path names in a file system, by its two existence tests: the one
// question that case lookup and layered mounts ask of a root.
#ifndef VESKFS_MOUNT_ENTRY_KIND_H
#define VESKFS_MOUNT_ENTRY_KIND_H

#include <cstdint>

#include "fs/file_system.h"

namespace veskfs {

enum class EntryKind { kNone, kFile, kDirectory };

// The file test goes first: the paths asked about are most often files, which
// then cost one test. No file system answers yes to both (an entry is a
// directory or it is not), so the order changes the cost, never the answer. A
// test that cannot answer counts as no.
inline EntryKind KindOf(IFileSystem& fs, const char* path) {
  uint8_t exists = 0;
  if (fs.IsFileExist(path, &exists) && exists) return EntryKind::kFile;
  exists = 0;
  if (fs.IsDirectoryExist(path, &exists) && exists) return EntryKind::kDirectory;
  return EntryKind::kNone;
}

}  // namespace veskfs

#endif  // VESKFS_MOUNT_ENTRY_KIND_H
