// The files of a 7z archive as the shared index of an archive's tree
// (fs/archive_index.h): names made and refused as every format's are, '\'
// taken as '/'. Of two entries with one name, a directory wins over a file,
// and of two files the later one in the header. Anti items (deletions an
// update recorded) are not listed.
#ifndef VESKFS_FS_SEVENZIP_SEVENZIP_INDEX_H
#define VESKFS_FS_SEVENZIP_SEVENZIP_INDEX_H

#include <cstdint>

#include "fs/archive_index.h"
#include "fs/sevenzip/sevenzip_header.h"

namespace veskfs {

// The stream of the archive's streams that holds a file of the index:
// kNoSevenZipStream for an empty file. (Kept in the entry's offset: a 7z
// file's bytes are a stretch of a folder's output, not of the archive.)
inline uint32_t SevenZipStreamOf(const ArchiveEntry& entry) {
  return static_cast<uint32_t>(entry.offset);
}

// Fills index with the files of archive; kOk, or why not (names beyond
// what an index holds). Out of memory propagates as std::bad_alloc.
SevenZipStatus BuildSevenZipIndex(const SevenZipArchive& archive, ArchiveIndex& index);

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_INDEX_H
