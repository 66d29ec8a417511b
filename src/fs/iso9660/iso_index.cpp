#include "fs/iso9660/iso_index.h"

#include <algorithm>
#include <unordered_set>

#include "core/path.h"
#include "fs/iso9660/iso_bytes.h"
#include "fs/iso9660/iso_name.h"
#include "fs/iso9660/iso_record.h"
#include "fs/iso9660/iso_volume.h"

namespace veskfs {
namespace {

using namespace iso;

// What is read of a directory before its entries are sorted.
struct Child {
  IsoEntry entry;
  uint64_t extentBlock;  // a directory's, to read it later
  bool refused;
};

bool InImage(const ByteSource& image, uint64_t offset, uint64_t size) {
  return offset <= image.size() && size <= image.size() - offset;
}

// The tree a reader picks, as the state every directory is read with.
struct TreeChoice {
  const unsigned char* root;
  IsoIndex::Names names;
  uint32_t systemUseSkip = 0;
};

class TreeReader {
 public:
  TreeReader(const ByteSource& image, uint32_t blockBytes, const TreeChoice& tree,
             std::vector<IsoExtent>& extents, std::string& names)
      : image_(image),
        blockBytes_(blockBytes),
        tree_(tree),
        extents_(extents),
        names_(names),
        budget_(image.size()) {}

  // Reads the records of one directory into children.
  ErrorCode ReadDirectory(uint64_t offset, uint64_t size, bool top, std::vector<Child>& children);
  // The size of the directory at block, from its own "." record (a Rock
  // Ridge child link names only the block).
  ErrorCode SizeOfDirectoryAt(uint64_t block, uint32_t* size) const;
  uint64_t Spent() const { return image_.size() - budget_; }
  bool Visit(uint64_t block) { return visited_.insert(block).second; }
  ErrorCode Spend(uint64_t bytes) {
    if (bytes > budget_) return ErrorCode::kIo;
    budget_ -= bytes;
    return ErrorCode::kNone;
  }

 private:
  ErrorCode AddRecord(const IsoRecord& record, bool top, std::vector<Child>& children);

  const ByteSource& image_;
  const uint32_t blockBytes_;
  const TreeChoice tree_;
  std::vector<IsoExtent>& extents_;
  std::string& names_;
  uint64_t budget_;
  std::unordered_set<uint64_t> visited_;
  bool extending_ = false;      // the last record was a part of a file with more to come
  std::string partIdentifier_;  // that record's identifier (it may lie in the sector before)
  PathString name_;
};

ErrorCode TreeReader::SizeOfDirectoryAt(uint64_t block, uint32_t* size) const {
  // A record is 255 bytes at the most.
  unsigned char self[256];
  IsoRecord record;
  if (!image_.ReadExact(self, kRecordBytes + 1, block * blockBytes_) ||
      !image_.ReadExact(self, self[0], block * blockBytes_) ||
      !ReadIsoRecord(self, self[0], &record) || !record.IsSelfOrParent())
    return ErrorCode::kIo;
  *size = record.size;
  return ErrorCode::kNone;
}

ErrorCode TreeReader::AddRecord(const IsoRecord& record, bool top, std::vector<Child>& children) {
  const bool continues = extending_;
  extending_ = (record.flags & kFlagMultiExtent) != 0;
  if (extending_ && !continues)
    partIdentifier_.assign(record.identifier.data(), record.identifier.size());
  const uint64_t offset = record.extent * blockBytes_;
  if (continues) {
    // The next part of the file before: the same name, not a directory.
    Child& file = children.back();
    if (record.identifier != partIdentifier_ || (record.flags & kFlagDirectory) != 0)
      return ErrorCode::kIo;
    if (record.size > 0 && !InImage(image_, offset, record.size)) return ErrorCode::kIo;
    extents_.push_back({offset, record.size});
    file.entry.size += record.size;
    ++file.entry.count;
    return ErrorCode::kNone;
  }
  if ((record.flags & kFlagAssociated) != 0) {
    if (extending_) return ErrorCode::kIo;  // the format has no such files in parts
    return ErrorCode::kNone;
  }
  Child child{};
  child.entry.modified = record.modified;
  bool directory = (record.flags & kFlagDirectory) != 0;
  uint64_t block = record.extent;
  uint32_t size = record.size;
  bool named = false;
  if (tree_.names == IsoIndex::Names::kRockRidge) {
    std::string_view area = record.systemUse;
    area.remove_prefix(std::min<size_t>(area.size(), tree_.systemUseSkip));
    RockRidgeFields fields;
    uint64_t budget = budget_;
    const ErrorCode read = ReadRockRidge(image_, blockBytes_, area, &budget, &fields);
    if (read != ErrorCode::kNone) return read;
    budget_ = budget;
    if (fields.relocated || fields.link) {
      if (extending_) return ErrorCode::kIo;
      return ErrorCode::kNone;
    }
    if (fields.childLink) {
      directory = true;
      block = fields.childBlock;
      const ErrorCode sized = SizeOfDirectoryAt(block, &size);
      if (sized != ErrorCode::kNone) return sized;
    }
    if (fields.selfOrParent) child.refused = true;
    if (fields.named) {
      MakeIsoRockRidgeName(fields.name, name_);
      named = true;
    }
  }
  if (directory && extending_) return ErrorCode::kIo;
  if (!named) {
    const bool made = tree_.names == IsoIndex::Names::kJoliet
                          ? MakeIsoJolietName(record.identifier, name_)
                          : MakeIsoPlainName(record.identifier, name_);
    if (!made) child.refused = true;
  }
  if (IsIsoNameRefused(name_, top)) child.refused = true;
  if (names_.size() + name_.size() > UINT32_MAX) return ErrorCode::kNotSupported;
  child.entry.nameOffset = static_cast<uint32_t>(names_.size());
  child.entry.nameLength = static_cast<uint16_t>(name_.size());
  names_.append(name_);
  if (directory) {
    child.entry.flags = IsoEntry::kDirectory;
    child.extentBlock = block;
    child.entry.first = size;  // until the directory is read: the bytes of its records
  } else {
    if (record.interleaved) child.entry.flags = IsoEntry::kInterleaved;
    if (record.size > 0 && !InImage(image_, offset, record.size)) return ErrorCode::kIo;
    if (extents_.size() >= UINT32_MAX) return ErrorCode::kNotSupported;
    child.entry.first = static_cast<uint32_t>(extents_.size());
    child.entry.count = 1;
    child.entry.size = record.size;
    extents_.push_back({offset, record.size});
  }
  children.push_back(child);
  return ErrorCode::kNone;
}

// Records lie in whole sectors: one that would cross into the next is not
// written, and the rest of the sector is zeros.
ErrorCode TreeReader::ReadDirectory(uint64_t offset, uint64_t size, bool top,
                                    std::vector<Child>& children) {
  if (!InImage(image_, offset, size)) return ErrorCode::kIo;
  const ErrorCode spent = Spend(size);
  if (spent != ErrorCode::kNone) return spent;
  extending_ = false;
  unsigned char sector[kSectorBytes];
  bool first = true;
  for (uint64_t at = 0; at < size; at += kSectorBytes) {
    const size_t bytes = static_cast<size_t>(std::min<uint64_t>(kSectorBytes, size - at));
    if (!image_.ReadExact(sector, bytes, offset + at)) return ErrorCode::kIo;
    for (size_t k = 0; k < bytes && sector[k] != 0;) {
      IsoRecord record;
      if (!ReadIsoRecord(sector + k, bytes - k, &record)) return ErrorCode::kIo;
      k += sector[k];
      // The first record is the directory itself; the one after, its parent.
      const bool self = first;
      first = false;
      if (self || record.IsSelfOrParent()) continue;
      const ErrorCode added = AddRecord(record, top, children);
      if (added != ErrorCode::kNone) return added;
    }
  }
  // A file whose last part is missing.
  return extending_ ? ErrorCode::kIo : ErrorCode::kNone;
}

// Whether the image's primary tree carries Rock Ridge entries: the SP entry
// at the start of its root's own record.
bool HasRockRidge(const ByteSource& image, uint32_t blockBytes, const IsoRecord& root,
                  uint32_t* skip) {
  unsigned char sector[kSectorBytes];
  const uint64_t offset = root.extent * blockBytes;
  const size_t bytes = static_cast<size_t>(std::min<uint64_t>(kSectorBytes, root.size));
  IsoRecord self;
  if (!image.ReadExact(sector, bytes, offset) || bytes == 0 ||
      !ReadIsoRecord(sector, bytes, &self) || !self.IsSelfOrParent())
    return false;
  return FindSystemUseStart(self.systemUse, skip);
}

}  // namespace

ErrorCode IsoIndex::Build(const ByteSource& image) {
  entries_.clear();
  extents_.clear();
  names_.clear();
  top_ = IsoEntry{};
  buildWork_ = 0;
  const ErrorCode read = Read(image);
  if (read != ErrorCode::kNone) {
    std::vector<IsoEntry>().swap(entries_);
    std::vector<IsoExtent>().swap(extents_);
    std::string().swap(names_);
    top_ = IsoEntry{};
  }
  return read;
}

ErrorCode IsoIndex::Read(const ByteSource& image) {
  IsoVolume volume;
  const ErrorCode found = ReadIsoVolume(image, &volume);
  if (found != ErrorCode::kNone) return found;
  IsoRecord root;
  if (!ReadIsoRecord(volume.primary.root, sizeof volume.primary.root, &root)) return ErrorCode::kIo;
  TreeChoice tree{volume.primary.root, Names::kPlain};
  if (HasRockRidge(image, volume.blockBytes, root, &tree.systemUseSkip)) {
    tree.names = Names::kRockRidge;
  } else if (volume.joliet.present) {
    tree = TreeChoice{volume.joliet.root, Names::kJoliet};
    if (!ReadIsoRecord(tree.root, sizeof volume.joliet.root, &root)) return ErrorCode::kIo;
  }
  names_kind_ = tree.names;
  TreeReader reader(image, volume.blockBytes, tree, extents_, names_);
  top_.flags = IsoEntry::kDirectory;
  top_.modified = root.modified;

  // Breadth first, so that the entries of one directory are one range: the
  // directories below are read after it, and their ranges follow. kTop stands
  // for top_ in the queue.
  constexpr size_t kTop = SIZE_MAX;
  struct Queued {
    size_t entry;
    uint64_t block;
    uint64_t size;
    uint32_t depth;
  };
  std::vector<Queued> queue{{kTop, root.extent, root.size, 0}};
  std::vector<Child> children;
  for (size_t next = 0; next < queue.size(); ++next) {
    const Queued dir = queue[next];
    if (!reader.Visit(dir.block)) return ErrorCode::kIo;  // read before: a loop
    children.clear();
    const ErrorCode listed =
        reader.ReadDirectory(dir.block * volume.blockBytes, dir.size, dir.entry == kTop, children);
    if (listed != ErrorCode::kNone) return listed;
    children.erase(
        std::remove_if(children.begin(), children.end(), [](const Child& c) { return c.refused; }),
        children.end());
    // By name; of one name the directory first, then the files as recorded.
    std::stable_sort(children.begin(), children.end(), [this](const Child& a, const Child& b) {
      const std::string_view x = Name(a.entry), y = Name(b.entry);
      if (x != y) return x < y;
      return a.entry.IsDirectory() && !b.entry.IsDirectory();
    });
    if (entries_.size() + children.size() > UINT32_MAX) return ErrorCode::kNotSupported;
    const uint32_t first = static_cast<uint32_t>(entries_.size());
    for (size_t k = 0; k < children.size(); ++k) {
      if (k > 0 && Name(children[k].entry) == Name(children[k - 1].entry)) continue;
      IsoEntry entry = children[k].entry;
      if (entry.IsDirectory()) {
        if (dir.depth + 1 > kMaxIsoDepth) return ErrorCode::kNotSupported;
        queue.push_back({entries_.size(), children[k].extentBlock, entry.first, dir.depth + 1});
        entry.first = 0;
      }
      entries_.push_back(entry);
    }
    IsoEntry& parent = dir.entry == kTop ? top_ : entries_[dir.entry];
    parent.first = first;
    parent.count = static_cast<uint32_t>(entries_.size() - first);
  }
  buildWork_ = reader.Spent();
  return ErrorCode::kNone;
}

const IsoEntry* IsoIndex::Find(std::string_view path) const {
  const IsoEntry* found = &top_;
  if (path.empty()) return found;
  for (PathComponents parts(path); parts.Next();) {
    if (!found->IsDirectory()) return nullptr;
    const auto range = Range(*found);
    const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(range.first);
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(range.second);
    const std::string_view part = parts.part();
    const auto at = std::lower_bound(
        begin, end, part, [this](const IsoEntry& e, std::string_view p) { return Name(e) < p; });
    if (at == end || Name(*at) != part) return nullptr;
    found = &*at;
  }
  return found;
}

std::pair<size_t, size_t> IsoIndex::Children(std::string_view dir, std::string_view prefix) const {
  const IsoEntry* parent = Find(dir);
  if (parent == nullptr || !parent->IsDirectory()) return {0, 0};
  const auto range = Range(*parent);
  const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(range.first);
  const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(range.second);
  const auto first = std::lower_bound(
      begin, end, prefix, [this](const IsoEntry& e, std::string_view p) { return Name(e) < p; });
  const auto last = std::partition_point(
      first, end, [&](const IsoEntry& e) { return Name(e).substr(0, prefix.size()) == prefix; });
  return {static_cast<size_t>(first - entries_.begin()),
          static_cast<size_t>(last - entries_.begin())};
}

}  // namespace veskfs
