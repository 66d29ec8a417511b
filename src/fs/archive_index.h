// ArchiveIndex: the table of an archive's entries, read once at mount time
// into a compact table in which the entries of one directory are one range,
// in byte order of their last parts, so that an entry is found by a binary
// search for each part of its name. Every archive format builds one: its
// parser adds the entries its table lists (Add), then Finish makes the tree.
//
// Directories that entry paths imply are entries of their own. Entries whose
// names are refused (see MakeArchiveEntryName) are listed nowhere. Of two
// entries with one name, a directory wins over a file, and of two files the
// later one (by offset or by the table's order, as the format says: an update
// appended to the archive).
//
// Building takes time in proportion to the bytes of the names (each part is
// looked up once under its directory, never the whole path above it) and a
// sort of each directory by last parts: names of any depth up to
// kMaxEntryNameBytes mount in time linear in the archive's size.
#ifndef VESKFS_FS_ARCHIVE_INDEX_H
#define VESKFS_FS_ARCHIVE_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/archive_status.h"

namespace veskfs {

// One entry: 56 bytes beside its name.
struct ArchiveEntry {
  static constexpr uint16_t kDirectory = 1;
  static constexpr uint16_t kEncrypted = 2;
  // What the table alone shows to be wrong: a size of 2^63 or more (no file
  // has one; it is listed as 0), an empty zip file whose CRC is not that of no
  // bytes, data that lies outside the archive. It is listed; opening it fails
  // as damaged data does.
  static constexpr uint16_t kDamaged = 4;
  // A directory that only the paths of other entries name.
  static constexpr uint16_t kImplied = 8;

  uint64_t offset;      // zip: of its local header in the file; else of its data
  uint64_t storedSize;  // bytes in the archive (compressed, for zip)
  uint64_t size;
  int64_t modified;  // seconds since 1970 (UTC)
  uint32_t crc;
  uint32_t nameOffset;  // into the index's names
  uint32_t parent;      // 1 + the place in the table of its directory; 0 at the top
  uint32_t sequence;    // its place among the entries the parser added
  uint16_t nameLength;
  uint16_t dirLength;  // bytes before the last '/' of the name; 0 at the top
  uint16_t method;
  uint16_t flags;

  bool IsDirectory() const { return (flags & kDirectory) != 0; }
};

class ArchiveIndex {
 public:
  // Which of two files of one name is the later one.
  enum class Later { kByOffset, kByTable };

  size_t size() const { return entries_.size(); }
  const ArchiveEntry& operator[](size_t i) const { return entries_[i]; }

  // The full name ("a/b/c") and the last part ("c") of an entry.
  std::string_view Name(const ArchiveEntry& entry) const {
    return std::string_view(names_.data() + entry.nameOffset, entry.nameLength);
  }
  std::string_view Leaf(const ArchiveEntry& entry) const {
    const size_t skip = entry.dirLength == 0 ? 0 : entry.dirLength + 1u;
    return Name(entry).substr(skip);
  }

  // The entry named path (no '/' at either end), or null. The empty path is
  // the top directory, which has no entry.
  const ArchiveEntry* Find(std::string_view path) const;
  // The range [first, second) of the entries directly in directory dir ("" for
  // the top) whose last part starts with prefix, in byte order.
  std::pair<size_t, size_t> Children(std::string_view dir, std::string_view prefix) const;

  // Bytes of names the last build looked at, hashing parts and comparing last
  // parts: the measure of its work, which grows with the archive's size
  // (times the logarithm of the entries of one directory), not with the
  // square of a name's depth.
  uint64_t BuildWork() const { return buildWork_; }

  // Bytes the index holds: its table and its names.
  size_t MemoryBytes() const {
    return entries_.capacity() * sizeof(ArchiveEntry) + names_.capacity();
  }

  // Building, by a format's parser: Clear, Add each entry, Finish. Out of
  // memory propagates as std::bad_alloc.
  void Clear();
  // Room for so many entries and bytes of names, so that adding them does
  // not copy the table as it grows.
  void Reserve(size_t entries, size_t nameBytes);
  // Adds an entry named name (made by MakeArchiveEntryName); entry's name
  // fields and sequence are set here. kNotSupported when the names no longer
  // fit the index.
  ArchiveStatus Add(std::string_view name, bool isDirectory, ArchiveEntry entry);
  // Adds the directories the names imply and sorts the table; kOk, or why not
  // (the index is then empty).
  ArchiveStatus Finish(Later later);

 private:
  // The first entry not before (parent, leaf) in the order.
  size_t LowerBound(uint32_t parent, std::string_view leaf) const;
  // The parent value of the entries directly in directory dir: 0 for the top,
  // false when dir names no directory.
  bool ParentOf(std::string_view dir, uint32_t* parent) const;
  ArchiveStatus AddImpliedDirectories(std::vector<uint32_t>& nodeOf, std::vector<uint32_t>& depth);
  void SortAndResolve(const std::vector<uint32_t>& nodeOf, const std::vector<uint32_t>& depth,
                      Later later);

  std::vector<ArchiveEntry> entries_;
  std::string names_;
  uint64_t buildWork_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ARCHIVE_INDEX_H
