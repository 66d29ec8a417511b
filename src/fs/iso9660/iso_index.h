// IsoIndex: an image's directory tree, read once at mount time into a table
// in which the entries of one directory are one range, in byte order of their
// names, so that an entry is found by a binary search for each part of its
// path.
//
// One tree of the image is read: the primary volume's with its Rock Ridge
// names when the image has them (the names as the tree was on disk, case and
// length kept), else the Joliet volume's (UCS-2 names, 64 units long by the
// format), else the primary volume's names. Versions (";1") are taken off; of
// two entries that then share a name, a directory wins over a file, and of two
// files the first one recorded (the highest version). Entries whose names are
// refused (IsIsoNameRefused), associated files, symbolic links and the
// entries Rock Ridge marks as relocated (listed where their link stands
// instead) are listed nowhere.
//
// Untrusted images: every extent is checked against the image's size when the
// tree is read, a directory is read once (one whose extent was read already,
// such as an ancestor, makes the image damaged), the directories and
// continuation areas read together may not take more bytes than the image
// has, and the tree is at most kMaxIsoDepth deep: mounting takes time linear
// in the image's size.
#ifndef VESKFS_FS_ISO9660_ISO_INDEX_H
#define VESKFS_FS_ISO9660_ISO_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "fs/byte_source.h"

namespace veskfs {

// The deepest directory read, below the top; a deeper tree is not supported.
constexpr uint32_t kMaxIsoDepth = 128;

// A stretch of an entry's bytes in the image.
struct IsoExtent {
  uint64_t offset;
  uint64_t size;
};

struct IsoEntry {
  static constexpr uint16_t kDirectory = 1;
  static constexpr uint16_t kInterleaved = 2;  // its data is interleaved: listed, not read

  uint64_t size;     // a file's bytes, all of its extents together; 0 for a directory
  int64_t modified;  // seconds since 1970 (UTC)
  uint32_t nameOffset;
  uint16_t nameLength;
  uint16_t flags;
  // A directory's entries, or a file's extents: [first, first + count).
  uint32_t first;
  uint32_t count;

  bool IsDirectory() const { return (flags & kDirectory) != 0; }
};

class IsoIndex {
 public:
  // Which names the index holds.
  enum class Names { kPlain, kJoliet, kRockRidge };

  // Reads the tree of image: kNone; kNotADirectory when it is no ISO 9660
  // image; kIo when it is damaged or a read fails; kNotSupported for a tree
  // deeper than kMaxIsoDepth. Out of memory propagates as std::bad_alloc.
  ErrorCode Build(const ByteSource& image);

  size_t size() const { return entries_.size(); }
  const IsoEntry& operator[](size_t i) const { return entries_[i]; }
  std::string_view Name(const IsoEntry& entry) const {
    return std::string_view(names_.data() + entry.nameOffset, entry.nameLength);
  }
  const IsoExtent* Extents(const IsoEntry& entry) const { return extents_.data() + entry.first; }
  const IsoEntry& Top() const { return top_; }
  Names names() const { return names_kind_; }

  // The entry at path (parts joined by '/', no '/' at either end), or null;
  // "" is the top, which is Top().
  const IsoEntry* Find(std::string_view path) const;
  // The range [first, second) of the entries directly in directory dir ("" for
  // the top) whose names start with prefix, in byte order; empty when dir is
  // no directory.
  std::pair<size_t, size_t> Children(std::string_view dir, std::string_view prefix) const;

  // Bytes of directories and continuation areas the last Build read: the
  // measure of its work, at most the image's size.
  uint64_t BuildWork() const { return buildWork_; }

 private:
  ErrorCode Read(const ByteSource& image);
  std::pair<size_t, size_t> Range(const IsoEntry& dir) const {
    return {dir.first, size_t{dir.first} + dir.count};
  }

  std::vector<IsoEntry> entries_;
  std::vector<IsoExtent> extents_;
  std::string names_;
  IsoEntry top_{};
  Names names_kind_ = Names::kPlain;
  uint64_t buildWork_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ISO9660_ISO_INDEX_H
