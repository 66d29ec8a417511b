// What the mount table answers about a vesk path or a system path, each in one
// call of the exported function that asks it: a translation, an entry's
// metadata, and one directory made outside the read-only roots.
#ifndef VESKFS_MOUNT_VESK_PATHS_H
#define VESKFS_MOUNT_VESK_PATHS_H

#include <cstdint>
#include <string_view>

#include "core/file_info.h"
#include "mount/copy_pieces.h"
#include "mount/translation_cache.h"

namespace veskfs {

// veskPath (as the host gave it, NUL-terminated, not yet normalised) as the
// system path of its mount's root, '/', and the path inside the root, copied
// into dest by the length protocol of CopyPieces: the full length, 0 with the
// reason when no mount is selected (not mounted), every root that may hold
// the path refuses it (permission denied) or none may (not found: the path
// is beside every root's mount point). A plain mount's translation is remembered for the
// thread (translation_cache.h) and recalled without the lock, inline: a
// remembered translation costs about 100 ns, and a call more on its way
// measurably more (bench/RESULTS.md, W7).
uint32_t TranslateVeskPathAfresh(const char* veskPath, char* dest, uint32_t length);
inline uint32_t TranslateVeskPath(const char* veskPath, char* dest, uint32_t length) {
  // The result is the root's system path, '/' and the path inside the root;
  // it is copied from those pieces and never built on its own.
  std::string_view root, rest;
  if (!RecalledTranslation(veskPath, &root, &rest))
    return TranslateVeskPathAfresh(veskPath, dest, length);
  const std::string_view pieces[] = {root, rest};
  return CopyPieces(pieces, dest, length);
}

// Fills *found for the entry text names (normalised, followed by a NUL; a path
// without any ':' is taken inside "app:"), as the mount's backend stats it.
// False, the reason set, when no mount is selected or the backend cannot say.
bool StatVeskPath(std::string_view text, FileInfo* found);

// The system path of the root that reading the entry text names would use
// (normalised, followed by a NUL; a path without any ':' is taken inside
// "app:"), as mounted, copied into dest by the length protocol of CopyPieces.
// 0, the reason set, when no mount is selected (not mounted), no root has the
// entry (not found) or the roots that may hold it refuse it (permission
// denied).
uint32_t WhichRoot(std::string_view text, char* dest, uint32_t length);

// Makes the one system directory text names (normalised, followed by a NUL;
// not resolved through the mounts). False, the reason set, when it is in or
// under a read-only root (read-only file system), the OS cannot tell whether
// it is (its reason), its name cannot be converted, or the OS does not make it.
bool CreateSystemDirectory(std::string_view text);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_VESK_PATHS_H
