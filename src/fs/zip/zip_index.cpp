#include "fs/zip/zip_index.h"

#include <memory>

#include <zlib.h>

#include "core/path.h"
#include "fs/dos_time.h"
#include "fs/entry_name.h"
#include "fs/zip/zip_bytes.h"
#include "fs/zip/zip_directory_end.h"

namespace veskfs {
namespace {

using namespace zip;

constexpr uint32_t kUnset32 = 0xFFFFFFFFu;
constexpr uint16_t kUnset16 = 0xFFFFu;
// Version-made-by host of Unix tools, which store names in the encoding of the
// user's locale: UTF-8 today.
constexpr unsigned kHostUnix = 3;

// What one central header says about its entry, before its name is made.
struct Record {
  uint16_t madeBy, flags, method;
  uint32_t crc;
  int64_t modified;
  uint64_t compressedSize, size, localOffset;
  uint32_t diskStart;
  std::string_view storedName;
  std::string_view unicodeName;  // from a Unicode path field that matches the stored name
};

// Reads the extra fields of one header into record. The ZIP64 field holds, in
// this order, each of the four values the header marks as too large for it.
ZipStatus ReadExtra(const unsigned char* extra, size_t bytes, Record& record) {
  bool needSize = record.size == kUnset32;
  bool needCompressed = record.compressedSize == kUnset32;
  bool needOffset = record.localOffset == kUnset32;
  bool needDisk = record.diskStart == kUnset16;
  while (bytes >= 4) {
    const uint16_t tag = Get16(extra);
    const size_t length = Get16(extra + 2);
    // Some writers pad the extra field; what does not hold a whole field is
    // passed over.
    if (length > bytes - 4) break;
    const unsigned char* data = extra + 4;
    if (tag == kZip64Extra) {
      size_t at = 0;
      const auto take = [&](bool& need, uint64_t& value, size_t width) {
        if (!need || length - at < width) return;
        value = width == 8 ? Get64(data + at) : Get32(data + at);
        need = false;
        at += width;
      };
      uint64_t disk = record.diskStart;
      take(needSize, record.size, 8);
      take(needCompressed, record.compressedSize, 8);
      take(needOffset, record.localOffset, 8);
      take(needDisk, disk, 4);
      record.diskStart = static_cast<uint32_t>(disk);
    } else if (tag == kTimestampExtra && length >= 5 && (data[0] & 1) != 0) {
      record.modified = Get32(data + 1);  // the modification time, in seconds since 1970
    } else if (tag == kUnicodePathExtra && length >= 5 && data[0] == 1) {
      const auto* stored = reinterpret_cast<const Bytef*>(record.storedName.data());
      const uLong crc = crc32(0L, stored, static_cast<uInt>(record.storedName.size()));
      if (crc == Get32(data + 1))
        record.unicodeName = std::string_view(reinterpret_cast<const char*>(data + 5), length - 5);
    }
    extra += 4 + length;
    bytes -= 4 + length;
  }
  // A value marked as too large that no field gives is unknown.
  if (needSize || needCompressed || needOffset || needDisk) return ZipStatus::kCorrupt;
  return ZipStatus::kOk;
}

// The text a name is made from and whether it is UTF-8: the Unicode path
// field, else the stored name, UTF-8 when flagged so or when a Unix tool made
// it and it reads as UTF-8, else CP437. Text flagged UTF-8 that is not is
// read as CP437, which keeps every byte.
std::string_view NameText(const Record& record, bool* utf8) {
  if (!record.unicodeName.empty() && IsUtf8(record.unicodeName)) {
    *utf8 = true;
    return record.unicodeName;
  }
  const bool flagged = (record.flags & kFlagUtf8) != 0;
  *utf8 = (flagged || (record.madeBy >> 8) == kHostUnix) && IsUtf8(record.storedName);
  return record.storedName;
}

}  // namespace

ZipStatus ZipIndex::Build(const ByteSource& archive) {
  Clear();
  const ZipStatus status = Parse(archive);
  if (status != ZipStatus::kOk) {
    Clear();
    return status;
  }
  return Finish(Later::kByOffset);
}

ZipStatus ZipIndex::Parse(const ByteSource& archive) {
  ZipDirectoryPlace place;
  const ZipStatus found = FindZipDirectory(archive, &place);
  if (found != ZipStatus::kOk) return found;
  // The table is read whole; one that cannot be held in memory is not read.
  if (place.size > SIZE_MAX / 4) return ZipStatus::kNotSupported;
  // Every header takes 46 bytes at least: a count beyond that is false, and
  // must not size anything.
  if (place.entries > place.size / kCentralHeaderBytes) return ZipStatus::kCorrupt;
  const size_t tableBytes = static_cast<size_t>(place.size);
  std::unique_ptr<unsigned char[]> table(new unsigned char[tableBytes]);
  if (!archive.ReadExact(table.get(), tableBytes, place.offset)) return ZipStatus::kIoError;
  Reserve(static_cast<size_t>(place.entries), tableBytes);

  PathString name;
  uint64_t count = 0;
  for (size_t at = 0; at < tableBytes;) {
    if (tableBytes - at < kCentralHeaderBytes) return ZipStatus::kCorrupt;
    const unsigned char* p = table.get() + at;
    if (Get32(p) != kCentralHeader) return ZipStatus::kCorrupt;
    const size_t nameBytes = Get16(p + 28);
    const size_t extraBytes = Get16(p + 30);
    const size_t commentBytes = Get16(p + 32);
    const size_t recordBytes = kCentralHeaderBytes + nameBytes + extraBytes + commentBytes;
    if (recordBytes > tableBytes - at) return ZipStatus::kCorrupt;
    Record record{};
    record.madeBy = Get16(p + 4);
    record.flags = Get16(p + 8);
    record.method = Get16(p + 10);
    record.modified = DosTimeToUnix(Get16(p + 12), Get16(p + 14));
    record.crc = Get32(p + 16);
    record.compressedSize = Get32(p + 20);
    record.size = Get32(p + 24);
    record.diskStart = Get16(p + 34);
    record.localOffset = Get32(p + 42);
    record.storedName =
        std::string_view(reinterpret_cast<const char*>(p + kCentralHeaderBytes), nameBytes);
    const ZipStatus extra = ReadExtra(p + kCentralHeaderBytes + nameBytes, extraBytes, record);
    if (extra != ZipStatus::kOk) return extra;
    if (record.diskStart != 0) return ZipStatus::kNotSupported;
    if (record.localOffset > UINT64_MAX - place.shift) return ZipStatus::kCorrupt;
    ++count;
    at += recordBytes;

    bool utf8 = false;
    bool isDirectory = false;
    const std::string_view text = NameText(record, &utf8);
    if (!MakeArchiveEntryName(text, utf8, name, &isDirectory)) continue;
    ZipEntry entry{};
    entry.offset = record.localOffset + place.shift;
    entry.storedSize = record.compressedSize;
    entry.size = record.size;
    entry.crc = record.crc;
    entry.modified = record.modified;
    entry.method = record.method;
    entry.flags = (record.flags & kFlagEncrypted) != 0 ? ZipEntry::kEncrypted : 0;
    // A size no file can have, or an empty file with the CRC of some bytes:
    // listed (with a size a host can use), never read.
    const bool sizeTooLarge = record.size > static_cast<uint64_t>(INT64_MAX);
    if (!isDirectory && (sizeTooLarge || (record.size == 0 && record.crc != 0))) {
      entry.flags |= ZipEntry::kDamaged;
      if (sizeTooLarge) entry.size = 0;
    }
    const ZipStatus added = Add(name, isDirectory, entry);
    if (added != ZipStatus::kOk) return added;
  }
  // Without ZIP64 the count has 16 bits, and some writers let it wrap.
  const bool countMatches =
      place.zip64 ? count == place.entries : (count & 0xFFFF) == place.entries;
  return countMatches ? ZipStatus::kOk : ZipStatus::kCorrupt;
}

}  // namespace veskfs
