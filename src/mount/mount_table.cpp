#include "mount/mount_table.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "core/error.h"
#include "mount/mount_root.h"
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
                     RootKinds kinds) {
  return AddMount(name, flags,
                  [&](MountRoot* root) { return OpenSystemRoot(systemPath, kinds, flags, root); });
}

MountResult AddMount(const PathString& name, uint32_t flags, const RootOpener& open) {
  const bool append = (flags & VESKFS_MOUNT_APPEND) != 0;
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
    found->second.backend->AddRoot(std::move(root));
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

}  // namespace veskfs
