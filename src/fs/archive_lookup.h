// What the file system of an archive, whatever its format, does alike with a
// path or an open mode before it asks its own index: an archive is read-only,
// and its paths are read as the OS reads a directory's.
#ifndef VESKFS_FS_ARCHIVE_LOOKUP_H
#define VESKFS_FS_ARCHIVE_LOOKUP_H

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "core/file_info.h"
#include "core/path.h"
#include "core/text.h"

namespace veskfs {

// True when mode opens for reading only. Otherwise false with the reason set:
// a negative mode is a bad argument; a writing mode, or 6 and 7 by the low
// three bits, meets a read-only file system.
bool IsArchiveReadMode(int32_t mode);

// What a path names in an archive: its top, an entry of its index, or
// nothing.
template <typename Entry>
struct ArchiveTarget {
  bool top = false;
  const Entry* entry = nullptr;
  bool directory = false;  // the top, or an entry that is a directory
  bool IsFile() const { return entry != nullptr && !directory; }
};

// What path names: find's answer for the path with "." and ".." worked out as
// text, or the top for "" (a ".." that would leave the archive names
// nothing); isDirectory tells of an entry found.
template <typename Entry, typename Find, typename IsDirectory>
ArchiveTarget<Entry> LocateInArchive(std::string_view path, Find find, IsDirectory isDirectory) {
  ArchiveTarget<Entry> target;
  PathString scratch;
  std::string_view resolved;
  if (!ResolveDots(path, scratch, &resolved)) return target;
  if (resolved.empty()) {
    target.top = target.directory = true;
  } else {
    target.entry = find(resolved);
    target.directory = target.entry != nullptr && isDirectory(*target.entry);
  }
  return target;
}

// Whether a listing of target may go on; false with the reason set when it
// names a file (not a directory) or nothing (not found).
template <typename Entry>
bool MayList(const ArchiveTarget<Entry>& target) {
  if (target.directory) return true;
  return Fail(target.entry != nullptr ? ErrorCode::kNotADirectory : ErrorCode::kNotFound, false);
}

// The answer of IsFileExist or IsDirectoryExist: false for a null exists.
inline bool AnswerExists(bool yes, uint8_t* exists) {
  if (exists == nullptr) return false;
  *exists = yes ? 1 : 0;
  return true;
}

// A listing's path as a directory of the OS reads it: the directory up to its
// last '/' (worked out as text, into *dir, a view of path or scratch) and the
// start of the names wanted after it (*prefix): "docs" walks the names of the
// top that start with "docs". False when the directory would leave the
// archive.
bool SplitArchiveListing(std::string_view path, PathString& scratch, std::string_view* dir,
                         std::string_view* prefix);

// Whether a part of an entry's stored name makes the entry refused, on every
// OS alike: an empty, "." or ".." part (it would name a place outside the
// archive or another entry), or a first part that names a drive (ending in
// ':', or a letter and ':' then more: "C:", "C:x.txt").
bool IsRefusedEntryNamePart(std::string_view part, bool first);

// The FileInfo of an archive's top directory.
FileInfo ArchiveTopInfo();

}  // namespace veskfs

#endif  // VESKFS_FS_ARCHIVE_LOOKUP_H
