#include "mount/tree_changes.h"

#include <mutex>
#include <shared_mutex>

#include "core/error.h"
#include "core/file_info.h"
#include "core/text.h"
#include "fs/native/native_file_system.h"
#include "mount/case_lookup.h"
#include "mount/mount_table.h"
#include "mount/overlay_file_system.h"
#include "os/os.h"

namespace veskfs {
namespace {

// One path of a change, worked out in the root writing uses.
struct Target {
  const MountRoot* root = nullptr;
  PathString inRoot;  // spelt as the root has it; "" is the root itself
};

std::string_view WithoutTrailingSlashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

// Where writing goes for rest (the text after the mount's prefix) in entry,
// spelt as a write would find it: in a root whose names differ by case but
// that ignores it, the directories (and the entry) of another spelling that
// are there. Then the system path is checked against the read-only roots.
bool FindTarget(const MountTable* table, const MountEntry& entry, std::string_view rest,
                Target* target) {
  RootChoice choice;
  if (!entry.backend->WritingRoot(WithoutTrailingSlashes(rest), &choice)) return false;
  target->root = choice.root;
  PathString inRoot(
      WithoutTrailingSlashes(choice.inRoot));  // a confined root keeps a '/' at the end
  // A writable root is a directory, never an archive.
  if (platform::kNamesDifferByCase && target->root->caseInsensitive()) {
    ResolveCase(*target->root->fs, target->root->listings.get(), inRoot, target->inRoot);
  } else {
    target->inRoot.swap(inRoot);
  }
  // The directory the change is made in: a file's identity says nothing of
  // where it is, a directory's chain above it does.
  const size_t slash = target->inRoot.rfind('/');
  PathString system = target->root->systemPath;
  system.append(1, '/').append(target->inRoot, 0, slash == PathString::npos ? 0 : slash);
  const ErrorCode refused = ReadOnlyRootRefusalHeld(table, system);
  return refused == ErrorCode::kNone || Fail(refused, false);
}

NativeFileSystem& NativeOf(const Target& target) {
  return static_cast<NativeFileSystem&>(*target.root->fs);
}

// Whether the entry of target is one the writable root does not have but
// another root does: then it is refused as read-only (and true). Where no
// root has it, the OS's call says why it cannot be changed.
bool OnlyInAReadOnlyRoot(const Target& target, OverlayFileSystem& names, std::string_view rest) {
  FileInfo info;
  if (NativeOf(target).Stat(target.inRoot.c_str(), &info) && info.type != FileType::kMissing)
    return false;
  const PathString path(WithoutTrailingSlashes(rest));
  const bool elsewhere = names.Stat(path.c_str(), &info) && info.type != FileType::kMissing;
  return elsewhere && !Fail(ErrorCode::kReadOnlyFileSystem, false);
}

bool Remove(std::string_view text) {
  const VeskPathLookup lookup(text);
  if (lookup.entry() == nullptr) return false;
  Target target;
  if (!FindTarget(FindMountTable(), *lookup.entry(), lookup.rest(), &target)) return false;
  // The mount's own directory is not the host's to remove.
  if (target.inRoot.empty()) return Fail(ErrorCode::kBadArgument, false);
  if (OnlyInAReadOnlyRoot(target, *lookup.entry()->backend, lookup.rest())) return false;
  return NativeOf(target).Remove(target.inRoot.c_str());
}

bool Rename(std::string_view from, std::string_view to) {
  std::shared_lock<TableLock> lock(MountTableLock());
  const MountTable* table = FindMountTable();
  PathString fromScratch, toScratch;
  std::string_view fromRest, toRest;
  const MountEntry* fromEntry = SelectMountOrDefault(table, from, fromScratch, &fromRest);
  if (fromEntry == nullptr) return false;
  const MountEntry* toEntry = SelectMountOrDefault(table, to, toScratch, &toRest);
  if (toEntry == nullptr) return false;
  Target source, target;
  if (!FindTarget(table, *fromEntry, fromRest, &source) ||
      !FindTarget(table, *toEntry, toRest, &target))
    return false;
  // One root's rename: the OS moves nothing between two roots in one step,
  // not even two names' roots on one volume.
  if (source.root != target.root) return Fail(ErrorCode::kNotSupported, false);
  if (source.inRoot.empty() || target.inRoot.empty()) return Fail(ErrorCode::kBadArgument, false);
  if (OnlyInAReadOnlyRoot(source, *fromEntry->backend, fromRest)) return false;
  return NativeOf(source).Rename(source.inRoot.c_str(), target.inRoot.c_str());
}

bool MakeDirectory(std::string_view text) {
  const VeskPathLookup lookup(text);
  if (lookup.entry() == nullptr) return false;
  Target target;
  if (!FindTarget(FindMountTable(), *lookup.entry(), lookup.rest(), &target)) return false;
  if (target.inRoot.empty()) return true;  // the mount's own directory
  return NativeOf(target).MakeDirectories(target.inRoot.c_str());
}

}  // namespace

// A change that succeeds leaves the last error as the host had it, also after
// a case lookup's tries.
bool RemoveVeskPath(std::string_view text) {
  const ErrorOnEntry entry;
  return entry.Kept(Remove(text));
}

bool RenameVeskPath(std::string_view from, std::string_view to) {
  const ErrorOnEntry entry;
  return entry.Kept(Rename(from, to));
}

bool MakeVeskDirectory(std::string_view text) {
  const ErrorOnEntry entry;
  return entry.Kept(MakeDirectory(text));
}

}  // namespace veskfs
