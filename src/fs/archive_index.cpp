#include "fs/archive_index.h"

#include <algorithm>
#include <chrono>

#include "core/path.h"

namespace veskfs {
namespace {

constexpr uint32_t kNoNode = UINT32_MAX;

// The directories of an index while it is built, each known by its directory
// (a node; 0 is the top) and its last part, and held as the entry that
// brought it in: an open-addressing table of entry numbers, so that a node
// costs a few bytes and no allocation of its own.
class NodeTable {
 public:
  NodeTable(const ArchiveIndex& index, const std::vector<ArchiveEntry>& entries,
            const std::vector<uint32_t>& nodeOf)
      : index_(index), entries_(entries), nodeOf_(nodeOf), slots_(1024), seed_(NewSeed()) {}

  // The node of the directory leaf in parent, or kNoNode when it is not
  // known; *slot is then where entry number holder should go (Add).
  //
  // A directory with one subdirectory keeps it beside itself (onlyChild_),
  // and only the subdirectories of one with more go into the table: a chain
  // of directories, each holding the next, reads the entry just made instead
  // of a slot anywhere in a large table. A slot keeps its entry's hash, so
  // that a probe past other names reads no entry.
  uint32_t Find(uint32_t parent, std::string_view leaf, size_t* slot) {
    if (parent >= onlyChild_.size()) onlyChild_.resize(parent + 1, 0);
    const uint32_t only = onlyChild_[parent];
    if (only != kMany) {
      if (only != 0 && index_.Leaf(entries_[only - 1]) == leaf) return nodeOf_[only - 1];
      *slot = 0;  // Add puts it beside its directory, or moves both into the table
      return kNoNode;
    }
    const size_t mask = slots_.size() - 1;
    const uint32_t hash = Hash(parent, leaf);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot held = slots_[at];
      if (held.holder == 0) {
        *slot = at;
        found_ = hash;
        return kNoNode;
      }
      if (held.hash != hash) continue;
      const ArchiveEntry& entry = entries_[held.holder - 1];
      if (entry.parent == parent && index_.Leaf(entry) == leaf) return nodeOf_[held.holder - 1];
    }
  }
  // Records entry number holder (its parent and last part set, its node in
  // nodeOf) at slot, as the Find just before gave it.
  void Add(size_t slot, uint32_t holder) {
    const uint32_t parent = entries_[holder].parent;
    uint32_t& only = onlyChild_[parent];
    if (only == 0) {
      only = holder + 1;
      return;
    }
    if (only != kMany) {
      // A second subdirectory: both go into the table from now on.
      Insert(only - 1);
      only = kMany;
      Insert(holder);
      return;
    }
    slots_[slot] = Slot{holder + 1, found_};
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
  // Puts entry number holder into the table, wherever its hash leads.
  void Insert(uint32_t holder) {
    const ArchiveEntry& entry = entries_[holder];
    const uint32_t hash = Hash(entry.parent, index_.Leaf(entry));
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].holder != 0) at = (at + 1) & mask;
    slots_[at] = Slot{holder + 1, hash};
    if (++count_ * 2 >= slots_.size()) Grow();
  }

  uint32_t Hash(uint32_t parent, std::string_view leaf) const {
    uint32_t hash = seed_;
    for (int shift = 0; shift < 32; shift += 8)
      hash = (hash ^ ((parent >> shift) & 0xFFu)) * 16777619u;
    for (const char c : leaf) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot held : old) {
      if (held.holder == 0) continue;
      size_t at = held.hash & mask;
      while (slots_[at].holder != 0) at = (at + 1) & mask;
      slots_[at] = held;
    }
  }
  struct Slot {
    uint32_t holder = 0;  // 1 + an entry's number; 0 when free
    uint32_t hash = 0;    // of its parent and last part
  };

  const ArchiveIndex& index_;
  const std::vector<ArchiveEntry>& entries_;
  const std::vector<uint32_t>& nodeOf_;
  std::vector<Slot> slots_;
  const uint32_t seed_;
  size_t count_ = 0;
  uint32_t found_ = 0;  // the hash of the last Find that found nothing
  // By node: 1 + the entry number of its one subdirectory, 0 for none, kMany
  // when its subdirectories are in the table.
  static constexpr uint32_t kMany = UINT32_MAX;
  std::vector<uint32_t> onlyChild_;
};

}  // namespace

void ArchiveIndex::Clear() {
  entries_.clear();
  names_.clear();
  buildWork_ = 0;
}

void ArchiveIndex::Reserve(size_t entries, size_t nameBytes) {
  entries_.reserve(entries);
  names_.reserve(nameBytes);
}

ArchiveStatus ArchiveIndex::Add(std::string_view name, bool isDirectory, ArchiveEntry entry) {
  if (names_.size() + name.size() > UINT32_MAX || entries_.size() >= UINT32_MAX - 1)
    return ArchiveStatus::kNotSupported;
  entry.nameOffset = static_cast<uint32_t>(names_.size());
  entry.nameLength = static_cast<uint16_t>(name.size());
  const size_t slash = name.rfind('/');
  entry.dirLength = static_cast<uint16_t>(slash == std::string_view::npos ? 0 : slash);
  entry.sequence = static_cast<uint32_t>(entries_.size());
  if (isDirectory) entry.flags |= ArchiveEntry::kDirectory;
  names_.append(name);
  entries_.push_back(entry);
  return ArchiveStatus::kOk;
}

ArchiveStatus ArchiveIndex::Finish(Later later) {
  std::vector<uint32_t> nodeOf, depth;
  const ArchiveStatus status = AddImpliedDirectories(nodeOf, depth);
  if (status != ArchiveStatus::kOk) {
    std::vector<ArchiveEntry>().swap(entries_);
    std::string().swap(names_);
    return status;
  }
  SortAndResolve(nodeOf, depth, later);
  // Down to what is held, by copies: shrink_to_fit would pass over a failed
  // allocation silently, keeping the slack.
  std::string(names_).swap(names_);
  return ArchiveStatus::kOk;
}

// Every directory above an entry is an entry too. Its name is the start of the
// entry's name, so it takes no bytes of its own. Each entry's directories are
// looked up part by part from the top, each part under the directory above
// it: the bytes looked at are the bytes of the name, once. Gives each entry
// its directory (as a node, in parent, for now), each directory its node (in
// nodeOf; kNoNode for a file) and each entry its depth (its count of parts).
ArchiveStatus ArchiveIndex::AddImpliedDirectories(std::vector<uint32_t>& nodeOf,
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
        if (entries_.size() >= UINT32_MAX - 1) return ArchiveStatus::kNotSupported;
        node = nodeCount++;
        ArchiveEntry implied{};
        implied.nameOffset = nameOffset;
        implied.nameLength = static_cast<uint16_t>(slash);
        implied.dirLength = static_cast<uint16_t>(start == 0 ? 0 : start - 1);
        implied.parent = parent;
        implied.flags = ArchiveEntry::kDirectory | ArchiveEntry::kImplied;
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
  return ArchiveStatus::kOk;
}

// Level by level from the top, so that the directory of every entry already
// has its place: the entries of one level sorted by that place, then by last
// part; of equal names the directories come first (named ones before implied
// ones), then the files by their place in the archive. The first directory,
// or else the last file, stays. Comparisons look at last parts only.
void ArchiveIndex::SortAndResolve(const std::vector<uint32_t>& nodeOf,
                                  const std::vector<uint32_t>& depth, Later later) {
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
  const auto leafLess = [this](const ArchiveEntry& a, const ArchiveEntry& b) {
    const std::string_view x = Leaf(a), y = Leaf(b);
    buildWork_ += std::min(x.size(), y.size()) + 1;
    return x < y;
  };
  const auto less = [&](uint32_t i, uint32_t j) {
    const ArchiveEntry& a = entries_[i];
    const ArchiveEntry& b = entries_[j];
    if (a.parent != b.parent) return a.parent < b.parent;
    if (leafLess(a, b)) return true;
    if (leafLess(b, a)) return false;
    if (a.IsDirectory() != b.IsDirectory()) return a.IsDirectory();
    const bool impliedA = (a.flags & ArchiveEntry::kImplied) != 0;
    const bool impliedB = (b.flags & ArchiveEntry::kImplied) != 0;
    if (impliedA != impliedB) return impliedB;
    if (later == Later::kByOffset && a.offset != b.offset) return a.offset < b.offset;
    return a.sequence < b.sequence;
  };
  const auto sameName = [this](const ArchiveEntry& a, const ArchiveEntry& b) {
    return a.parent == b.parent && Leaf(a) == Leaf(b);
  };
  std::vector<ArchiveEntry> sorted;
  sorted.reserve(entries_.size());
  for (size_t first = 0; first < order.size();) {
    size_t last = first;
    while (last < order.size() && depth[order[last]] == depth[order[first]]) ++last;
    for (size_t k = first; k < last; ++k) {
      ArchiveEntry& entry = entries_[order[k]];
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
  std::vector<ArchiveEntry>().swap(entries_);
  if (sorted.size() == sorted.capacity()) {
    entries_.swap(sorted);
  } else {
    std::vector<ArchiveEntry>(sorted.begin(), sorted.end()).swap(entries_);
  }
}

size_t ArchiveIndex::LowerBound(uint32_t parent, std::string_view leaf) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), leaf,
                                   [&](const ArchiveEntry& entry, std::string_view wanted) {
                                     if (entry.parent != parent) return entry.parent < parent;
                                     return Leaf(entry) < wanted;
                                   });
  return static_cast<size_t>(at - entries_.begin());
}

bool ArchiveIndex::ParentOf(std::string_view dir, uint32_t* parent) const {
  *parent = 0;
  if (dir.empty()) return true;
  const ArchiveEntry* entry = Find(dir);
  if (entry == nullptr || !entry->IsDirectory()) return false;
  *parent = static_cast<uint32_t>(entry - entries_.data()) + 1;
  return true;
}

// Part by part from the top, each part under the directory found before it.
const ArchiveEntry* ArchiveIndex::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  uint32_t parent = 0;
  const ArchiveEntry* found = nullptr;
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

std::pair<size_t, size_t> ArchiveIndex::Children(std::string_view dir,
                                                 std::string_view prefix) const {
  uint32_t parent = 0;
  if (!ParentOf(dir, &parent)) return {0, 0};
  const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(LowerBound(parent, prefix));
  const auto last = std::partition_point(first, entries_.end(), [&](const ArchiveEntry& entry) {
    return entry.parent == parent && Leaf(entry).substr(0, prefix.size()) == prefix;
  });
  return {static_cast<size_t>(first - entries_.begin()),
          static_cast<size_t>(last - entries_.begin())};
}

}  // namespace veskfs
