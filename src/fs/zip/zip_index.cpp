#include "fs/zip/zip_index.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <zlib.h>

#include "core/civil_time.h"
#include "core/path.h"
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

constexpr uint32_t kNoNode = UINT32_MAX;

// The directories of an index while it is built, each known by its directory
// (a node; 0 is the top) and its last part, and held as the entry that
// brought it in: an open-addressing table of entry numbers, so that a node
// costs a few bytes and no allocation of its own.
class NodeTable {
 public:
  NodeTable(const ZipIndex& index, const std::vector<ZipEntry>& entries,
            const std::vector<uint32_t>& nodeOf)
      : index_(index), entries_(entries), nodeOf_(nodeOf), slots_(1024, 0), seed_(NewSeed()) {}

  // The node of the directory leaf in parent, or kNoNode when it is not
  // known; *slot is then where entry number holder should go (Add).
  uint32_t Find(uint32_t parent, std::string_view leaf, size_t* slot) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = Hash(parent, leaf) & mask;; at = (at + 1) & mask) {
      const uint32_t held = slots_[at];
      if (held == 0) {
        *slot = at;
        return kNoNode;
      }
      const ZipEntry& entry = entries_[held - 1];
      if (entry.parent == parent && index_.Leaf(entry) == leaf) return nodeOf_[held - 1];
    }
  }
  // Records entry number holder (its parent and last part set, its node in
  // nodeOf) at slot, as Find gave it.
  void Add(size_t slot, uint32_t holder) {
    slots_[slot] = holder + 1;
    if (++count_ * 2 >= slots_.size()) Grow();
  }

 private:
  // A start for the hash that differs from table to table and run to run, so
  // that an archive cannot be made whose names all fall on one slot (which
  // would make its mount quadratic): the clock and the table's address, mixed.
  uint32_t NewSeed() const {
    uint64_t x =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this));
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return static_cast<uint32_t>(x) ^ 2166136261u;
  }
  // FNV-1a over the parent's number and the part, from the table's seed: most
  // parts are short, and a call into a general hash costs more than they do.
  size_t Hash(uint32_t parent, std::string_view leaf) const {
    uint32_t hash = seed_;
    for (int shift = 0; shift < 32; shift += 8)
      hash = (hash ^ ((parent >> shift) & 0xFFu)) * 16777619u;
    for (const char c : leaf) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
  }
  void Grow() {
    std::vector<uint32_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const uint32_t held : old) {
      if (held == 0) continue;
      const ZipEntry& entry = entries_[held - 1];
      size_t at = Hash(entry.parent, index_.Leaf(entry)) & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = held;
    }
  }

  const ZipIndex& index_;
  const std::vector<ZipEntry>& entries_;
  const std::vector<uint32_t>& nodeOf_;
  std::vector<uint32_t> slots_;  // 1 + an entry's number; 0 when free
  const uint32_t seed_;
  size_t count_ = 0;
};

// An MS-DOS date and time as seconds since 1970, read as UTC: the format
// records no time zone.
int64_t DosTimeToUnix(uint16_t time, uint16_t date) {
  const int year = 1980 + (date >> 9);
  const int month = (date >> 5) & 0x0F;
  const int day = date & 0x1F;
  if (month < 1 || month > 12 || day < 1) return 0;
  const int64_t days = DaysFromCivil(year, month, day);
  const int64_t seconds =
      days * 86400 + (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
  return seconds < 0 ? 0 : seconds;
}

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
  entries_.clear();
  names_.clear();
  buildWork_ = 0;
  std::vector<uint32_t> nodeOf, depth;
  ZipStatus status = Parse(archive);
  if (status == ZipStatus::kOk) status = AddImpliedDirectories(nodeOf, depth);
  if (status != ZipStatus::kOk) {
    std::vector<ZipEntry>().swap(entries_);
    std::string().swap(names_);
    return status;
  }
  SortAndResolve(nodeOf, depth);
  // Down to what is held, by copies: shrink_to_fit would pass over a failed
  // allocation silently, keeping the slack.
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
    // A size no file can have, or an empty file with the CRC of some bytes:
    // listed (with a size a host can use), never read.
    const bool sizeTooLarge = record.size > static_cast<uint64_t>(INT64_MAX);
    if (!isDirectory && (sizeTooLarge || (record.size == 0 && record.crc != 0))) {
      entry.flags |= ZipEntry::kDamaged;
      if (sizeTooLarge) entry.size = 0;
    }
    names_.append(name);
    entries_.push_back(entry);
  }
  // Without ZIP64 the count has 16 bits, and some writers let it wrap.
  const bool countMatches =
      place.zip64 ? count == place.entries : (count & 0xFFFF) == place.entries;
  return countMatches ? ZipStatus::kOk : ZipStatus::kCorrupt;
}

// Every directory above an entry is an entry too. Its name is the start of the
// entry's name, so it takes no bytes of its own. Each entry's directories are
// looked up part by part from the top, each part under the directory above
// it: the bytes looked at are the bytes of the name, once. Gives each entry
// its directory (as a node, in parent, for now), each directory its node (in
// nodeOf; kNoNode for a file) and each entry its depth (its count of parts).
ZipStatus ZipIndex::AddImpliedDirectories(std::vector<uint32_t>& nodeOf,
                                          std::vector<uint32_t>& depth) {
  const size_t stored = entries_.size();
  // At most one directory for each '/' of the names: room for all of them at
  // once, rather than the copies of a table that grows.
  const size_t slashes = static_cast<size_t>(std::count(names_.begin(), names_.end(), '/'));
  entries_.reserve(stored + slashes);
  nodeOf.reserve(stored + slashes);
  depth.reserve(stored + slashes);
  nodeOf.assign(stored, kNoNode);
  depth.assign(stored, 0);
  NodeTable nodes(*this, entries_, nodeOf);
  uint32_t nodeCount = 1;  // the top
  for (size_t i = 0; i < stored; ++i) {
    const std::string_view name = Name(entries_[i]);
    const uint32_t nameOffset = entries_[i].nameOffset;
    uint32_t parent = 0;
    uint32_t level = 1;
    size_t start = 0;
    for (size_t slash = name.find('/'); slash != std::string_view::npos;
         slash = name.find('/', start)) {
      const std::string_view leaf = name.substr(start, slash - start);
      buildWork_ += leaf.size() + 1;
      size_t slot = 0;
      uint32_t node = nodes.Find(parent, leaf, &slot);
      if (node == kNoNode) {
        if (entries_.size() >= UINT32_MAX - 1) return ZipStatus::kNotSupported;
        node = nodeCount++;
        ZipEntry implied{};
        implied.nameOffset = nameOffset;
        implied.nameLength = static_cast<uint16_t>(slash);
        implied.dirLength = static_cast<uint16_t>(start == 0 ? 0 : start - 1);
        implied.parent = parent;
        implied.flags = ZipEntry::kDirectory | ZipEntry::kImplied;
        entries_.push_back(implied);
        nodeOf.push_back(node);
        depth.push_back(level);
        nodes.Add(slot, static_cast<uint32_t>(entries_.size() - 1));
      }
      parent = node;
      ++level;
      start = slash + 1;
    }
    entries_[i].parent = parent;
    depth[i] = level;
    if (entries_[i].IsDirectory()) {
      const std::string_view leaf = name.substr(start);
      buildWork_ += leaf.size() + 1;
      size_t slot = 0;
      nodeOf[i] = nodes.Find(parent, leaf, &slot);
      if (nodeOf[i] == kNoNode) {
        nodeOf[i] = nodeCount++;
        nodes.Add(slot, static_cast<uint32_t>(i));
      }
    }
  }
  return ZipStatus::kOk;
}

// Level by level from the top, so that the directory of every entry already
// has its place: the entries of one level sorted by that place, then by last
// part; of equal names the directories come first (named ones before implied
// ones), then the files by their place in the archive. The first directory,
// or else the last file, stays. Comparisons look at last parts only.
void ZipIndex::SortAndResolve(const std::vector<uint32_t>& nodeOf,
                              const std::vector<uint32_t>& depth) {
  // The entries by depth, a counting sort.
  std::vector<uint32_t> order(entries_.size());
  {
    std::vector<uint32_t> starts;
    for (const uint32_t d : depth) {
      if (d >= starts.size()) starts.resize(d + 1u, 0);
      ++starts[d];
    }
    uint32_t total = 0;
    for (uint32_t& start : starts) {
      const uint32_t count = start;
      start = total;
      total += count;
    }
    for (uint32_t i = 0; i < depth.size(); ++i) order[starts[depth[i]]++] = i;
  }
  // 1 + the place of each directory's entry in the sorted table; 0 for the top.
  std::vector<uint32_t> place(entries_.size() + 1, 0);
  const auto leafLess = [this](const ZipEntry& a, const ZipEntry& b) {
    const std::string_view x = Leaf(a), y = Leaf(b);
    buildWork_ += std::min(x.size(), y.size()) + 1;
    return x < y;
  };
  const auto less = [&](uint32_t i, uint32_t j) {
    const ZipEntry& a = entries_[i];
    const ZipEntry& b = entries_[j];
    if (a.parent != b.parent) return a.parent < b.parent;
    if (leafLess(a, b)) return true;
    if (leafLess(b, a)) return false;
    if (a.IsDirectory() != b.IsDirectory()) return a.IsDirectory();
    const bool impliedA = (a.flags & ZipEntry::kImplied) != 0;
    const bool impliedB = (b.flags & ZipEntry::kImplied) != 0;
    if (impliedA != impliedB) return impliedB;
    return a.localOffset < b.localOffset;
  };
  const auto sameName = [this](const ZipEntry& a, const ZipEntry& b) {
    return a.parent == b.parent && Leaf(a) == Leaf(b);
  };
  std::vector<ZipEntry> sorted;
  sorted.reserve(entries_.size());
  for (size_t first = 0; first < order.size();) {
    size_t last = first;
    while (last < order.size() && depth[order[last]] == depth[order[first]]) ++last;
    for (size_t k = first; k < last; ++k) {
      ZipEntry& entry = entries_[order[k]];
      entry.parent = place[entry.parent];
    }
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(first),
              order.begin() + static_cast<std::ptrdiff_t>(last), less);
    for (size_t k = first; k < last;) {
      size_t end = k + 1;
      while (end < last && sameName(entries_[order[end]], entries_[order[k]])) ++end;
      const uint32_t kept = entries_[order[k]].IsDirectory() ? order[k] : order[end - 1];
      sorted.push_back(entries_[kept]);
      if (nodeOf[kept] != kNoNode) place[nodeOf[kept]] = static_cast<uint32_t>(sorted.size());
      k = end;
    }
    first = last;
  }
  // Down to what is held, by a copy (see Build) where duplicates were left out.
  std::vector<ZipEntry>().swap(entries_);
  if (sorted.size() == sorted.capacity()) {
    entries_.swap(sorted);
  } else {
    std::vector<ZipEntry>(sorted.begin(), sorted.end()).swap(entries_);
  }
}

size_t ZipIndex::LowerBound(uint32_t parent, std::string_view leaf) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), leaf,
                                   [&](const ZipEntry& entry, std::string_view wanted) {
                                     if (entry.parent != parent) return entry.parent < parent;
                                     return Leaf(entry) < wanted;
                                   });
  return static_cast<size_t>(at - entries_.begin());
}

bool ZipIndex::ParentOf(std::string_view dir, uint32_t* parent) const {
  *parent = 0;
  if (dir.empty()) return true;
  const ZipEntry* entry = Find(dir);
  if (entry == nullptr || !entry->IsDirectory()) return false;
  *parent = static_cast<uint32_t>(entry - entries_.data()) + 1;
  return true;
}

// Part by part from the top, each part under the directory found before it.
const ZipEntry* ZipIndex::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  uint32_t parent = 0;
  const ZipEntry* found = nullptr;
  for (PathComponents parts(path); parts.Next();) {
    if (found != nullptr && !found->IsDirectory()) return nullptr;
    const size_t at = LowerBound(parent, parts.part());
    if (at == entries_.size() || entries_[at].parent != parent ||
        Leaf(entries_[at]) != parts.part())
      return nullptr;
    found = &entries_[at];
    parent = static_cast<uint32_t>(at) + 1;
  }
  return found;
}

std::pair<size_t, size_t> ZipIndex::Children(std::string_view dir, std::string_view prefix) const {
  uint32_t parent = 0;
  if (!ParentOf(dir, &parent)) return {0, 0};
  const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(LowerBound(parent, prefix));
  const auto last = std::partition_point(first, entries_.end(), [&](const ZipEntry& entry) {
    return entry.parent == parent && Leaf(entry).substr(0, prefix.size()) == prefix;
  });
  return {static_cast<size_t>(first - entries_.begin()),
          static_cast<size_t>(last - entries_.begin())};
}

}  // namespace veskfs
