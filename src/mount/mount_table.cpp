#include "mount/mount_table.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "core/error.h"
#include "mount/mount_root.h"
#include "mount/mount_target.h"
#include "mount/root_identity.h"

namespace veskfs {
namespace {

MountTable* gTable = nullptr;

// Called by every change, with the lock held exclusive, once the change is
// made.
void CountChange() {
  gMountTableGeneration.fetch_add(1, std::memory_order_release);
}

void TearDownMountTable() {
  // Exclusive, as any change: the generation moves on, and no thread keeps a
  // translation it remembered from the table.
  std::unique_lock<TableLock> change(MountTableLock());
  delete gTable;  // each entry releases its backend
  gTable = nullptr;
  CountChange();
}

}  // namespace

MountTable& GetMountTable() {
  if (gTable == nullptr) {
    gTable = new MountTable;
    std::atexit(TearDownMountTable);
  }
  return *gTable;
}

const MountTable* FindMountTable() {
  return gTable;
}

MountResult AddMount(const PathString& name, const PathString& systemPath, uint32_t flags,
                     RootKinds kinds, const PathString& mountPoint) {
  return AddMount(
      name, flags, [&](MountRoot* root) { return OpenSystemRoot(systemPath, kinds, flags, root); },
      mountPoint);
}

MountResult AddMount(const PathString& name, uint32_t flags, const RootOpener& open,
                     const PathString& mountPoint) {
  const bool append = AddsToName(flags);
  {
    // A taken name fails before the OS is asked about the path.
    std::shared_lock<TableLock> look(MountTableLock());
    if (!append && gTable != nullptr && gTable->count(name) != 0)
      return Fail(ErrorCode::kExists, MountResult::kNameTaken);
  }
  // The root is opened outside the exclusive lock: lookups go on meanwhile.
  MountRoot root;
  if (!open(&root)) return MountResult::kNoRoot;  // the opener said why
  root.flags = flags & kRootFlags;
  // Nothing is written into an archive: layered writes pass over it.
  if (root.archive) root.flags |= VESKFS_MOUNT_READ_ONLY;
  root.mountPoint = mountPoint;
  // One look-up of the OS for a read-only root of the system, none for any
  // other.
  if (root.readOnly() && root.onSystem && !LearnIdentity(root.systemPath, &root.identity))
    return MountResult::kNoRoot;
  // Made with the root, so that no lookup ever allocates for it; not for a
  // root with link rules, whose file system gives no stamps.
  if (!root.archive && root.caseInsensitive() && !root.limitsLinks() &&
      platform::kNamesDifferByCase)
    root.listings = std::make_unique<CaseListings>();

  std::unique_lock<TableLock> change(MountTableLock());
  MountTable& table = GetMountTable();
  const auto found = table.find(name);
  if (found != table.end()) {
    if (!append) return Fail(ErrorCode::kExists, MountResult::kNameTaken);  // mounted meanwhile
    found->second.backend->AddRoot(std::move(root), (flags & VESKFS_MOUNT_PREPEND) != 0);
    CountChange();
    return MountResult::kMounted;
  }
  MountEntry entry{std::make_unique<OverlayFileSystem>(std::move(root))};
  table.emplace(name, std::move(entry));
  CountChange();
  return MountResult::kMounted;
}

bool RemoveMount(std::string_view name) {
  // Ended once the lock is let go: the last root of an archive from memory or
  // a host's stub calls the host back, which may use the table.
  MountEntry removed;
  std::unique_lock<TableLock> change(MountTableLock());
  MountTable& table = GetMountTable();
  const auto found = table.find(name);
  if (found == table.end()) return Fail(ErrorCode::kNotMounted, false);
  removed = std::move(found->second);
  table.erase(found);
  CountChange();
  change.unlock();
  return true;
}

PathString MountNames() {
  PathString names;
  std::shared_lock<TableLock> look(MountTableLock());
  if (gTable != nullptr) {
    for (const auto& [name, entry] : *gTable) names.append(name).append(1, '\n');
  }
  return names;
}

namespace {

// The identities of every read-only root of table (null: none), read with the
// lock held.
std::vector<platform::EntryIdentity> ReadOnlyIdentities(const MountTable* table) {
  std::vector<platform::EntryIdentity> roots;
  if (table == nullptr) return roots;
  for (const auto& [name, entry] : *table) {
    for (const MountRoot& root : entry.backend->roots())
      if (root.readOnly() && root.onSystem) roots.push_back(root.identity);
  }
  return roots;
}

ErrorCode RefusalAmong(std::string_view path, const std::vector<platform::EntryIdentity>& roots) {
  if (roots.empty()) return ErrorCode::kNone;
  ErrorCode reason;
  if (InOrUnderAny(path, roots, &reason)) return ErrorCode::kReadOnlyFileSystem;
  return reason;
}

}  // namespace

ErrorCode ReadOnlyRootRefusal(std::string_view path) {
  std::vector<platform::EntryIdentity> roots;
  {
    std::shared_lock<TableLock> look(MountTableLock());
    roots = ReadOnlyIdentities(gTable);
  }
  // The OS is asked outside the lock: changes to the table go on meanwhile.
  return RefusalAmong(path, roots);
}

ErrorCode ReadOnlyRootRefusalHeld(const MountTable* table, std::string_view path) {
  return RefusalAmong(path, ReadOnlyIdentities(table));
}

namespace {

// Up to this many names are compared in turn, the length first, instead of
// descending the tree: a host mounts a few names, and most lookups then cost
// one comparison of a length and one of the bytes.
constexpr size_t kNamesComparedInTurn = 4;

const MountEntry* FindName(const MountTable& table, std::string_view name) {
  if (table.size() <= kNamesComparedInTurn) {
    for (const auto& [each, entry] : table)
      if (each.size() == name.size() && std::memcmp(each.data(), name.data(), name.size()) == 0)
        return &entry;
    return nullptr;
  }
  const auto found = table.find(name);
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace

const MountEntry* SelectMount(const MountTable* table, std::string_view veskPath,
                              std::string_view* rest) {
  if (table == nullptr) return nullptr;
  const size_t colon = veskPath.find(':');
  if (colon == std::string_view::npos) return nullptr;
  const MountEntry* found = FindName(*table, veskPath.substr(0, colon + 1));
  if (found != nullptr) *rest = veskPath.substr(colon + 1);
  return found;
}

const MountEntry* SelectMountOrDefault(const MountTable* table, std::string_view text,
                                       PathString& scratch, std::string_view* rest) {
  std::string_view path = text;
  if (text.find(':') == std::string_view::npos) {
    scratch.reserve(sizeof kDefaultMount - 1 + text.size());
    scratch.assign(kDefaultMount).append(text);
    path = scratch;
  }
  const MountEntry* entry = SelectMount(table, path, rest);
  if (entry == nullptr) SetError(ErrorCode::kNotMounted);
  return entry;
}

// One root of a name, one at a time and as a list.
namespace {

// A root as RemoveMountRoot copies it under the lock.
struct RootSeen {
  PathString systemPath;
  bool matches;  // mounted at the point asked for
};

// The first root of roots, in order, that systemPath names, by its text as
// mounted or else by identity (learnt outside the lock, from the copies in
// roots); roots.size() when none does. A root whose entry the OS cannot
// tell now is passed over.
size_t MatchingRoot(const std::vector<RootSeen>& roots, const PathString& systemPath) {
  for (size_t i = 0; i < roots.size(); ++i)
    if (roots[i].matches && roots[i].systemPath == systemPath) return i;
  const ErrorOnEntry entry;  // paths the OS cannot tell about fail on the way
  platform::EntryIdentity wanted{}, each{};
  if (!LearnIdentity(systemPath, &wanted)) return roots.size();
  for (size_t i = 0; i < roots.size(); ++i) {
    if (roots[i].matches && LearnIdentity(roots[i].systemPath, &each) && each == wanted) {
      entry.Restore();
      return i;
    }
  }
  entry.Restore();
  return roots.size();
}

}  // namespace

bool RemoveMountRoot(std::string_view name, std::string_view mountPoint,
                     const PathString& systemPath) {
  std::vector<RootSeen> seen;
  uint64_t generation = 0;
  {
    std::shared_lock<TableLock> look(MountTableLock());
    const MountEntry* entry = gTable != nullptr ? FindName(*gTable, name) : nullptr;
    if (entry == nullptr) return Fail(ErrorCode::kNotMounted, false);
    for (const MountRoot& root : entry->backend->roots())
      seen.push_back({root.systemPath, mountPoint.empty() || root.mountPoint == mountPoint});
    generation = MountTableGeneration();
  }
  const size_t index = MatchingRoot(seen, systemPath);
  if (index == seen.size()) return Fail(ErrorCode::kNotMounted, false);

  std::unique_lock<TableLock> change(MountTableLock());
  // The table changed meanwhile: the root found is looked for again by its
  // text, as the identity matched it.
  const auto found = GetMountTable().find(name);
  if (found == GetMountTable().end()) return Fail(ErrorCode::kNotMounted, false);
  OverlayFileSystem& backend = *found->second.backend;
  size_t at = index;
  if (generation != MountTableGeneration()) {
    for (at = 0; at < backend.roots().size(); ++at) {
      const MountRoot& root = backend.roots()[at];
      if (root.systemPath == seen[index].systemPath &&
          (mountPoint.empty() || root.mountPoint == mountPoint))
        break;
    }
    if (at == backend.roots().size()) return Fail(ErrorCode::kNotMounted, false);
  }
  if (backend.roots().size() == 1)
    GetMountTable().erase(found);  // the last root takes the name with it
  else
    backend.RemoveRoot(at);
  CountChange();
  return true;
}

PathString OptionsText(const MountRoot& root) {
  static constexpr struct {
    uint32_t flag;
    const char* word;
  } kWords[] = {
      {VESKFS_MOUNT_READ_ONLY, "ro"},
      {VESKFS_MOUNT_CONFINED, "confined"},
      {VESKFS_MOUNT_CASE_INSENSITIVE, "nocase"},
      {VESKFS_MOUNT_NO_LINKS, "nolinks"},
  };
  PathString text;
  for (const auto& each : kWords) {
    if ((root.flags & each.flag) == 0) continue;
    if (!text.empty()) text.push_back(',');
    text.append(each.word);
  }
  return text;
}

bool MountRootsText(std::string_view name, PathString& text) {
  std::shared_lock<TableLock> look(MountTableLock());
  const MountEntry* entry = gTable != nullptr ? FindName(*gTable, name) : nullptr;
  if (entry == nullptr) return Fail(ErrorCode::kNotMounted, false);
  text.clear();
  for (const MountRoot& root : entry->backend->roots()) {
    text.append(name).append(root.mountPoint).append(1, '\t');
    text.append(OptionsText(root)).append(1, '\t');
    text.append(root.systemPath).append(1, '\n');
  }
  return true;
}

}  // namespace veskfs
