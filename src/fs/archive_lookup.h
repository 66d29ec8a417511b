// What the file system of an archive, whatever its format, does alike with a
// path or an open mode before it asks its own index: an archive is read-only,
// and its paths are read as the OS reads a directory's.
#ifndef VESKFS_FS_ARCHIVE_LOOKUP_H
#define VESKFS_FS_ARCHIVE_LOOKUP_H

#include <cstdint>
#include <string_view>

#include "core/file_info.h"
#include "core/path.h"
#include "core/text.h"

namespace veskfs {

// True when mode opens for reading only. Otherwise false with the reason set:
// a negative mode is a bad argument; a writing mode, or 6 and 7 by the low
// three bits, meets a read-only file system.
bool IsArchiveReadMode(int32_t mode);

// What path names: the archive's top (*top set), an entry (find's answer for
// the path with "." and ".." worked out as text), or nothing (null, as for a
// ".." that would leave the archive).
template <typename Entry, typename Find>
const Entry* LocateInArchive(std::string_view path, bool* top, Find find) {
  *top = false;
  PathString scratch;
  std::string_view resolved;
  if (!ResolveDots(path, scratch, &resolved)) return nullptr;
  if (resolved.empty()) {
    *top = true;
    return nullptr;
  }
  return find(resolved);
}

// A listing's path as a directory of the OS reads it: the directory up to its
// last '/' (worked out as text, into *dir, a view of path or scratch) and the
// start of the names wanted after it (*prefix): "docs" walks the names of the
// top that start with "docs". False when the directory would leave the
// archive.
bool SplitArchiveListing(std::string_view path, PathString& scratch, std::string_view* dir,
                         std::string_view* prefix);

// The FileInfo of an archive's top directory.
FileInfo ArchiveTopInfo();

}  // namespace veskfs

#endif  // VESKFS_FS_ARCHIVE_LOOKUP_H
