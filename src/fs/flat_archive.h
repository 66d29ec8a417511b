// Flat archives: the formats whose table lists each entry's name, offset and
// size, and whose entries lie in the archive as they are (Quake's PAK, Doom's
// WAD, Build's GRP, Descent's HOG and MVL, SLB, Gothic's VDF). A format's
// parser reads its table into a FlatTable; the rest is shared: the index
// (fs/archive_index.h), the file system over it, and StoredEntryReader, which
// reads an entry in place from the archive's byte source.
//
// The tables come from untrusted files. Every name is made and checked by
// MakeArchiveEntryName (a refused one is listed nowhere); an entry whose data
// lies outside the archive is listed, and opening it fails as damaged data
// does; a table is read only once its size has been checked against the
// archive's, so that no count a small file holds sizes anything larger than
// the file.
#ifndef VESKFS_FS_FLAT_ARCHIVE_H
#define VESKFS_FS_FLAT_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "core/text.h"
#include "fs/archive_entry_file.h"
#include "fs/archive_file_system.h"
#include "fs/archive_index.h"
#include "fs/archive_status.h"
#include "fs/byte_source.h"

namespace veskfs {

// What a parser fills: the index of an archive, entry by entry.
class FlatTable {
 public:
  FlatTable(const ByteSource& archive, ArchiveIndex& index) : archive_(archive), index_(index) {}

  const ByteSource& archive() const { return archive_; }

  // A file whose name is the text of field up to its first NUL (a fixed
  // field of the table, or a path made of several), whose bytes are the size
  // bytes at offset. kOk, or why the table cannot be read on (names beyond
  // what an index holds).
  ArchiveStatus AddFile(std::string_view field, uint64_t offset, uint64_t size,
                        int64_t modified = 0);
  // A directory the table names, empty or not.
  ArchiveStatus AddDirectory(std::string_view field, int64_t modified = 0);

  // The first bytes of the archive into buffer: kNotArchive when it is
  // shorter or holds none of signatures at signatureAt (none given: any
  // bytes), kIoError when the read fails.
  ArchiveStatus ReadHeader(unsigned char* buffer, size_t bytes,
                           std::initializer_list<std::string_view> signatures = {},
                           size_t signatureAt = 0) const;
  // Reads count records of recordBytes each at offset into *table (allocated
  // here). kCorrupt when they do not all lie in the archive (a count no file
  // of this size can hold is never allocated for), kIoError when the read
  // fails.
  ArchiveStatus ReadTable(uint64_t offset, uint64_t count, size_t recordBytes,
                          std::unique_ptr<unsigned char[]>* table) const;

 private:
  ArchiveStatus Add(std::string_view field, bool directory, ArchiveEntry entry);

  const ByteSource& archive_;
  ArchiveIndex& index_;
  PathString name_;  // the name being made, its room kept from entry to entry
};

// Where a format's table record holds what: its name field (cut at its
// first nameEnd or NUL), the offset and the size of the data (32 bits each).
struct RecordLayout {
  size_t recordBytes;
  size_t nameAt;
  size_t nameBytes;
  char nameEnd;  // a byte that ends a name before its NUL ('\0': none)
  int offsetAt;  // -1: no offset; the data follow the table, one file after another
  size_t sizeAt;
  int lead = -1;  // the byte every record starts with, -1 for none
};

// The files of a table of count records laid out as layout says, at
// tableOffset. kCorrupt when the table does not lie in the archive or a
// record does not start with the lead byte.
ArchiveStatus AddRecords(FlatTable& table, uint64_t tableOffset, uint64_t count,
                         const RecordLayout& layout);

// A format's parser: kOk with every entry of the table added, kNotArchive
// when archive is not of the format (its signature is not there), or why
// the table cannot be read.
using FlatParser = ArchiveStatus (*)(FlatTable& table);

// A file system over the archive in source as parse reads it, or null with
// *status saying why not and the last error set. Of two files of one name
// the later one in the table is listed. Entries opened in it keep source
// alive.
std::unique_ptr<IFileSystem> OpenFlatArchive(std::shared_ptr<const ByteSource> source,
                                             FlatParser parse, ArchiveStatus* status);

// One entry of a flat archive open for reading: its bytes, read where they
// lie in the archive.
class StoredEntryReader final : public ArchiveEntryFile {
 public:
  StoredEntryReader(std::shared_ptr<const ByteSource> archive, const ArchiveEntry& entry)
      : ArchiveEntryFile(std::move(archive), entry.size), dataStart_(entry.offset) {}

  uint32_t Read(void* buffer, uint32_t count) override;
  // The entry's bytes, a range of the archive's source (damaged entries,
  // whose range lies outside it, open as nothing): an archive inside reads
  // them in place.
  std::shared_ptr<const ByteSource> StoredBytes() override;

 private:
  const uint64_t dataStart_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_FLAT_ARCHIVE_H
