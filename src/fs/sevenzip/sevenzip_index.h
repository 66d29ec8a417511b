// SevenZipIndex: the files of a 7z archive as a tree. Each directory's
// entries are one range of a table sorted by (directory, last part), so that
// a path is found by a binary search for each of its parts and a listing is a
// range. Directories that paths imply are entries of their own.
//
// Names are refused as the zip backend refuses them (empty, "." or ".."
// parts, a first part naming a drive, a NUL, longer than 65,535 bytes): such
// files are listed nowhere. '\' is taken as '/'. Of two entries with one
// name, a directory wins over a file, and of two files the later one. Anti
// items (deletions recorded by an update) are not listed.
//
// Building costs a map lookup for each part of each name (each part looked up
// under its directory, never the whole path above it) and a sort.
#ifndef VESKFS_FS_SEVENZIP_SEVENZIP_INDEX_H
#define VESKFS_FS_SEVENZIP_SEVENZIP_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/sevenzip/sevenzip_header.h"

namespace veskfs {

struct SevenZipEntry {
  uint32_t nameOffset = 0;  // into the index's names
  uint32_t nameLength = 0;
  uint32_t leafOffset = 0;                 // where the last part starts within the name
  uint32_t file = kNoSevenZipStream;       // in the archive's files; none for an implied directory
  uint32_t parent = 0;                     // 1 + the entry of its directory; 0 at the top
  uint32_t childFirst = 0, childLast = 0;  // its entries, a range of the sorted table
  bool directory = false;
};

class SevenZipIndex {
 public:
  explicit SevenZipIndex(const SevenZipArchive& archive);

  // The entries in listing order (by directory, then last part).
  size_t size() const { return sorted_.size(); }
  const SevenZipEntry& operator[](size_t i) const { return entries_[sorted_[i]]; }

  std::string_view Name(const SevenZipEntry& entry) const {
    return std::string_view(names_).substr(entry.nameOffset, entry.nameLength);
  }
  std::string_view Leaf(const SevenZipEntry& entry) const {
    return Name(entry).substr(entry.leafOffset);
  }
  // The entry named path (no '/' at either end), or null; "" names none.
  const SevenZipEntry* Find(std::string_view path) const;
  // The range of listing places of the entries directly in directory dir
  // ("" for the top) whose last part starts with prefix.
  std::pair<size_t, size_t> Children(std::string_view dir, std::string_view prefix) const;

 private:
  bool ChildRange(uint32_t parent, size_t* first, size_t* last) const;

  std::string names_;
  std::vector<SevenZipEntry> entries_;
  std::vector<uint32_t> sorted_;  // entries_ places in listing order
  size_t topFirst_ = 0, topLast_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_INDEX_H
