/*
 * Turns a parsed table of names, offsets and sizes into a read-only file system over the archive's
 * own bytes. OpenFlatArchive runs a format's parser on a FlatTable, which checks the header and
 * table bounds and adds entries to the index; the finished index then goes to a FlatFileSystem.
 * That opens an entry as a StoredEntryReader, which reads straight from the source at the entry's
 * offset. Data ranges are checked while the table is read, and a bad one is refused only when its
 * entry is opened.
 */
#include "fs/flat_archive.h"

#include "fs/slice_source.h"

#include "core/error.h"
#include "core/text.h"
#include "fs/entry_name.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

// A flat archive's tree: its entries are opened as they lie.
class FlatFileSystem final : public ArchiveFileSystem {
 public:
  using ArchiveFileSystem::ArchiveFileSystem;

 private:
  // The range of a damaged entry was found to lie outside the archive, so no reader is ever made
  // for it.
  IFile* OpenEntry(const ArchiveEntry& entry) override {
    if ((entry.flags & ArchiveEntry::kDamaged) != 0)
      return Fail(ErrorCodeOf(ArchiveStatus::kCorrupt), nullptr);
    return new StoredEntryReader(archive(), entry);
  }
};

}  // namespace

// A refused name returns kOk, so one bad entry is skipped without ending the parse.
ArchiveStatus FlatTable::Add(std::string_view field, bool directory, ArchiveEntry entry) {
  bool endsInSlash = false;
  if (!MakeFieldEntryName(field, name_, &endsInSlash)) return ArchiveStatus::kOk;  // not listed
  // A name that ends in '/' names a directory; what the table gave as its
  // data is no file's.
  if (endsInSlash && !directory) {
    // Only the time survives the reset: offset, sizes and a kDamaged flag set by AddFile described
    // file data.
    const int64_t modified = entry.modified;
    entry = ArchiveEntry{};
    entry.modified = modified;
  }
  return index_.Add(name_, directory || endsInSlash, entry);
}

// The size is compared first so that a file too short for the header is reported as another
// format, not as a read error. signatureAt must not exceed bytes, or substr throws.
ArchiveStatus FlatTable::ReadHeader(unsigned char* buffer, size_t bytes,
                                    std::initializer_list<std::string_view> signatures,
                                    size_t signatureAt) const {
  if (archive_.size() < bytes) return ArchiveStatus::kNotArchive;
  if (!archive_.ReadExact(buffer, bytes, 0)) return ArchiveStatus::kIoError;
  const std::string_view held(reinterpret_cast<const char*>(buffer), bytes);
  for (const std::string_view signature : signatures) {
    if (held.substr(signatureAt, signature.size()) == signature) return ArchiveStatus::kOk;
  }
  return signatures.size() == 0 ? ArchiveStatus::kOk : ArchiveStatus::kNotArchive;
}

ArchiveStatus FlatTable::AddFile(std::string_view field, uint64_t offset, uint64_t size,
                                 int64_t modified) {
  ArchiveEntry entry{};
  entry.offset = offset;
  entry.storedSize = size;
  entry.size = size;
  entry.modified = modified;
  const uint64_t total = archive_.size();
  // An empty entry reads nothing from anywhere: tables give such markers
  // any offset.
  if (size > 0 && (offset > total || size > total - offset)) entry.flags = ArchiveEntry::kDamaged;
  return Add(field, false, entry);
}

ArchiveStatus FlatTable::AddDirectory(std::string_view field, int64_t modified) {
  ArchiveEntry entry{};
  entry.modified = modified;
  return Add(field, true, entry);
}

ArchiveStatus FlatTable::ReadTable(uint64_t offset, uint64_t count, size_t recordBytes,
                                   std::unique_ptr<unsigned char[]>* table) const {
  const uint64_t total = archive_.size();
  // Dividing the room left keeps count * recordBytes from overflowing below; recordBytes must not
  // be zero. In a 1000-byte archive, a table of 16-byte records at 16 can hold 984 / 16 = 61
  // records, and a count of 62 is corrupt.
  if (offset > total || count > (total - offset) / recordBytes) return ArchiveStatus::kCorrupt;
  const uint64_t bytes = count * recordBytes;
  table->reset(new unsigned char[static_cast<size_t>(bytes)]);
  if (!archive_.ReadExact(table->get(), bytes, offset)) return ArchiveStatus::kIoError;
  return ArchiveStatus::kOk;
}

ArchiveStatus AddRecords(FlatTable& table, uint64_t tableOffset, uint64_t count,
                         const RecordLayout& layout) {
  std::unique_ptr<unsigned char[]> records;
  const ArchiveStatus status = table.ReadTable(tableOffset, count, layout.recordBytes, &records);
  if (status != ArchiveStatus::kOk) return status;
  // Packed data start after the table; at most 2^32 files of 2^32 bytes each
  // follow, so the sum does not overflow.
  uint64_t packed = tableOffset + count * layout.recordBytes;
  // Entries added before a failing record stay in the index; OpenFlatArchive drops the whole index
  // when the parse fails.
  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* p = records.get() + static_cast<size_t>(i) * layout.recordBytes;
    if (layout.lead >= 0 && p[0] != layout.lead) return ArchiveStatus::kCorrupt;
    std::string_view name(reinterpret_cast<const char*>(p + layout.nameAt), layout.nameBytes);
    // When nameEnd does not occur, find gives npos and the whole field is kept, so a name may fill
    // it without a terminator.
    name = name.substr(0, name.find(layout.nameEnd));
    const uint32_t size = Get32(p + layout.sizeAt);
    // Without stored offsets, each file starts where the one before it ended: two 16-byte records
    // at 16 put the first file at 48, and if it is 100 bytes long, the second at 148.
    const uint64_t offset = layout.offsetAt < 0 ? packed : Get32(p + layout.offsetAt);
    packed += size;
    const ArchiveStatus added = table.AddFile(name, offset, size);
    if (added != ArchiveStatus::kOk) return added;
  }
  return ArchiveStatus::kOk;
}

std::unique_ptr<IFileSystem> OpenFlatArchive(std::shared_ptr<const ByteSource> source,
                                             FlatParser parse, ArchiveStatus* status) {
  auto index = std::make_shared<ArchiveIndex>();
  // The table only borrows the source and the index by reference, so the source is moved on after
  // parsing is done.
  FlatTable table(*source, *index);
  *status = parse(table);
  if (*status == ArchiveStatus::kOk) *status = index->Finish(ArchiveIndex::Later::kByTable);
  if (*status != ArchiveStatus::kOk) return Fail(ErrorCodeOf(*status), nullptr);
  return std::make_unique<FlatFileSystem>(std::move(source), std::move(index));
}

// A null buffer with a count reads nothing, as a file's stream would not be
// asked to.
uint32_t StoredEntryReader::Read(void* buffer, uint32_t count) {
  if (Closed()) return Fail(ErrorCode::kBadArgument, 0u);
  if (buffer == nullptr || count == 0) return 0;
  const uint32_t wanted = ReadableAt(count);
  if (wanted == 0) return 0;
  // A failed read returns before Advance, so the position stays where it was.
  if (!archive().ReadExact(buffer, wanted, dataStart_ + Position()))
    return Fail(ErrorCodeOf(ArchiveStatus::kIoError), 0u);
  // Both counts are passed so that a read cut short by the entry's end can be told from one that
  // got all it asked for.
  Advance(wanted, count);
  return wanted;
}

// Covers the same range Read uses, from the entry's start whatever the current position.
std::shared_ptr<const ByteSource> StoredEntryReader::StoredBytes() {
  if (Closed()) return nullptr;
  return std::make_shared<SliceSource>(archiveSource(), dataStart_, size());
}

}  // namespace veskfs
