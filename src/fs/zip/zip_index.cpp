#include "fs/zip/zip_index.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include <zlib.h>

#include "fs/zip/zip_bytes.h"
#include "fs/zip/zip_directory_end.h"
#include "fs/zip/zip_name.h"

namespace veskfs {
namespace {

using namespace zip;

constexpr uint32_t kUnset32 = 0xFFFFFFFFu;
constexpr uint16_t kUnset16 = 0xFFFFu;
// Version-made-by host of Unix tools, which store names in the encoding of the
// user's locale: UTF-8 today.
constexpr unsigned kHostUnix = 3;

// An entry's place in the order: its directory, then its last part.
struct Key {
  std::string_view dir;
  std::string_view leaf;
};

Key KeyOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view(), path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

Key KeyOf(const ZipIndex& index, const ZipEntry& entry) {
  return {index.Name(entry).substr(0, entry.dirLength), index.Leaf(entry)};
}

int Compare(const Key& a, const Key& b) {
  const int dir = a.dir.compare(b.dir);
  return dir != 0 ? dir : a.leaf.compare(b.leaf);
}

// An MS-DOS date and time as seconds since 1970, read as UTC: the format
// records no time zone.
uint32_t DosTimeToUnix(uint16_t time, uint16_t date) {
  const int year = 1980 + (date >> 9);
  const int month = (date >> 5) & 0x0F;
  const int day = date & 0x1F;
  if (month < 1 || month > 12 || day < 1) return 0;
  // Days since 1970 of a civil date (the proleptic Gregorian calendar).
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  const int64_t seconds =
      days * 86400 + (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
  return seconds < 0 ? 0 : static_cast<uint32_t>(seconds);
}

// What one central header says about its entry, before its name is made.
struct Record {
  uint16_t madeBy, flags, method;
  uint32_t crc;
  uint32_t modified;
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
  entries_.clear();
  names_.clear();
  const ZipStatus status = Parse(archive);
  if (status != ZipStatus::kOk) {
    std::vector<ZipEntry>().swap(entries_);
    std::string().swap(names_);
    return status;
  }
  AddImpliedDirectories();
  SortAndResolve();
  // Down to what is held, by copies: shrink_to_fit would pass over a failed
  // allocation silently, keeping the slack.
  std::vector<ZipEntry>(entries_.begin(), entries_.end()).swap(entries_);
  std::string(names_).swap(names_);
  return ZipStatus::kOk;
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
  entries_.reserve(static_cast<size_t>(place.entries));
  names_.reserve(tableBytes);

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
    if (!MakeZipEntryName(text, utf8, name, &isDirectory)) continue;
    if (names_.size() + name.size() > UINT32_MAX) return ZipStatus::kNotSupported;
    ZipEntry entry{};
    entry.localOffset = record.localOffset + place.shift;
    entry.compressedSize = record.compressedSize;
    entry.size = record.size;
    entry.crc = record.crc;
    entry.modified = record.modified;
    entry.nameOffset = static_cast<uint32_t>(names_.size());
    entry.nameLength = static_cast<uint16_t>(name.size());
    const size_t slash = name.rfind('/');
    entry.dirLength = static_cast<uint16_t>(slash == PathString::npos ? 0 : slash);
    entry.method = record.method;
    entry.flags =
        static_cast<uint16_t>((isDirectory ? ZipEntry::kDirectory : 0) |
                              ((record.flags & kFlagEncrypted) != 0 ? ZipEntry::kEncrypted : 0));
    names_.append(name);
    entries_.push_back(entry);
  }
  // Without ZIP64 the count has 16 bits, and some writers let it wrap.
  const bool countMatches =
      place.zip64 ? count == place.entries : (count & 0xFFFF) == place.entries;
  return countMatches ? ZipStatus::kOk : ZipStatus::kCorrupt;
}

// Every directory above an entry is an entry too. Its name is the start of the
// entry's name, so it takes no bytes of its own. Walking up stops at the first
// directory already known: the ones above it are known too.
void ZipIndex::AddImpliedDirectories() {
  std::unordered_set<std::string_view> known;
  for (const ZipEntry& entry : entries_)
    if (entry.IsDirectory()) known.insert(Name(entry));
  const size_t stored = entries_.size();
  for (size_t i = 0; i < stored; ++i) {
    const uint32_t nameOffset = entries_[i].nameOffset;
    uint16_t dirLength = entries_[i].dirLength;
    while (dirLength != 0) {
      const std::string_view dir(names_.data() + nameOffset, dirLength);
      if (!known.insert(dir).second) break;
      const size_t slash = dir.rfind('/');
      ZipEntry implied{};
      implied.nameOffset = nameOffset;
      implied.nameLength = dirLength;
      implied.dirLength = static_cast<uint16_t>(slash == std::string_view::npos ? 0 : slash);
      implied.flags = ZipEntry::kDirectory;
      entries_.push_back(implied);
      dirLength = implied.dirLength;
    }
  }
}

// Sorted by name; of equal names the directories come first, then the files
// by their place in the archive. The first directory, or else the last file,
// stays.
void ZipIndex::SortAndResolve() {
  const auto less = [this](const ZipEntry& a, const ZipEntry& b) {
    const int order = Compare(KeyOf(*this, a), KeyOf(*this, b));
    if (order != 0) return order < 0;
    if (a.IsDirectory() != b.IsDirectory()) return a.IsDirectory();
    return a.localOffset < b.localOffset;
  };
  std::sort(entries_.begin(), entries_.end(), less);
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size();) {
    size_t end = i + 1;
    while (end < entries_.size() && Name(entries_[end]) == Name(entries_[i])) ++end;
    entries_[kept++] = entries_[i].IsDirectory() ? entries_[i] : entries_[end - 1];
    i = end;
  }
  entries_.resize(kept);
}

size_t ZipIndex::LowerBound(std::string_view dir, std::string_view leaf) const {
  const Key wanted{dir, leaf};
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), wanted,
                                   [this](const ZipEntry& entry, const Key& key) {
                                     return Compare(KeyOf(*this, entry), key) < 0;
                                   });
  return static_cast<size_t>(at - entries_.begin());
}

const ZipEntry* ZipIndex::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  const Key key = KeyOf(path);
  const size_t at = LowerBound(key.dir, key.leaf);
  if (at == entries_.size() || Name(entries_[at]) != path) return nullptr;
  return &entries_[at];
}

std::pair<size_t, size_t> ZipIndex::Children(std::string_view dir, std::string_view prefix) const {
  const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(LowerBound(dir, prefix));
  const auto last = std::partition_point(first, entries_.end(), [&](const ZipEntry& entry) {
    const Key own = KeyOf(*this, entry);
    return own.dir == dir && own.leaf.substr(0, prefix.size()) == prefix;
  });
  return {static_cast<size_t>(first - entries_.begin()),
          static_cast<size_t>(last - entries_.begin())};
}

}  // namespace veskfs
