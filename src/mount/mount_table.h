// The process-wide table of mount names, and vesk path resolution.
//
// A vesk path is a mount prefix (everything up to and including its first ':')
// followed by the rest. Names are looked up exactly, byte by byte. Any thread
// may use the table: lookups hold MountTableLock() shared for as long as they
// use what they found (a backend call included), changes hold it exclusive.
#ifndef VESKFS_MOUNT_MOUNT_TABLE_H
#define VESKFS_MOUNT_MOUNT_TABLE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string_view>

#include "core/error.h"
#include "core/text.h"
#include "fs/file_system.h"
#include "mount/overlay_file_system.h"
#include "mount/table_lock.h"

namespace veskfs {

struct MountEntry {
  std::unique_ptr<OverlayFileSystem> backend;  // never null in a stored entry
};

// std::string orders by unsigned bytes, the shorter of two first when one is a
// prefix of the other. std::less<> lets a prefix be looked up as a view into
// the vesk path, without a copy of it.
using MountTable = std::map<PathString, MountEntry, std::less<>>;

// The mount a vesk path without any ':' is taken inside.
constexpr char kDefaultMount[] = "app:";

// Constant-initialised: usable from the first call, in any thread.
inline TableLock gMountTableLock;
inline TableLock& MountTableLock() {
  return gMountTableLock;
}

// The table's generation: 1 until its first change, and one more for each
// change since (a mount made or a root added, a root or a name unmounted, the
// table torn down), counted before the change's exclusive hold ends. Read with the lock
// held either way, or without it to learn whether the table may have changed
// since (the translation cache). Inline: that read is most of a remembered
// translation.
inline std::atomic<uint64_t> gMountTableGeneration{1};
inline uint64_t MountTableGeneration() {
  return gMountTableGeneration.load(std::memory_order_acquire);
}

// The table, made on first use (under the exclusive lock, or before any other
// thread uses the library); its teardown runs when the library is unloaded.
MountTable& GetMountTable();
// The table if it has been made, else null: for lookups, which never make it.
const MountTable* FindMountTable();

enum class MountResult { kMounted, kNameTaken, kNoRoot };

// Adds systemPath as a root of name with flags (kRootFlags, and
// VESKFS_MOUNT_APPEND or VESKFS_MOUNT_PREPEND to add it after or in front of
// the roots of a name already mounted; CheckMountFlags has passed them); kinds
// says what systemPath may name; mountPoint is where its top goes inside the
// name, as SplitMountTarget gives it ("" for the top). The texts are already
// normalised. Takes the lock itself; on failure the table is as it was.
MountResult AddMount(const PathString& name, const PathString& systemPath, uint32_t flags,
                     RootKinds kinds, const PathString& mountPoint = PathString());

// Removes one root of name: the first, in search order, whose system path is
// systemPath as it was mounted (normalised text, compared exactly), else the
// first that is the entry systemPath names now (its identity, links
// followed). With a mountPoint, only roots mounted there count. The other
// roots keep their order; the name goes with its last root. False, the reason
// set, when name is not mounted or no root of it matches (not mounted), or
// out of memory. Takes the lock itself; the OS is asked outside it.
bool RemoveMountRoot(std::string_view name, std::string_view mountPoint,
                     const PathString& systemPath);

// The roots of name in search order, one line each: the name and mount point
// ("app:textures/hd/"), a tab, the root's flags as words ("ro,confined",
// OptionsText; "" for none), a tab, the system path as mounted, a '\n'.
// False, with the last error set to not mounted, when name is not mounted.
// Takes the lock shared itself.
bool MountRootsText(std::string_view name, PathString& text);

// The root's flags as the words vesk takes and prints them (ro, confined,
// nocase, nolinks), comma-separated, in that order; an archive is read-only.
PathString OptionsText(const MountRoot& root);

// How a root is opened once its name is known to be free: fills *root (its
// fs, archive, onSystem and systemPath, mount_root.h), or false with the
// reason set. Called without the lock.
using RootOpener = std::function<bool(MountRoot* root)>;
// As AddMount, for a root that open makes (an archive from memory, a host's
// stub).
MountResult AddMount(const PathString& name, uint32_t flags, const RootOpener& open,
                     const PathString& mountPoint = PathString());

// Removes the mount of exactly name, the whole name (never cut at ':'), with
// all its roots. False, with the last error set to not mounted, when no mount
// has that name. Takes the lock itself.
bool RemoveMount(std::string_view name);

// The mounted names in byte order, each followed by a '\n'. Takes the lock
// shared itself.
PathString MountNames();

// Why no directory may be made at path, a normalised system path:
// kReadOnlyFileSystem when a read-only root of any mount holds it, by the
// identity of what the OS resolves it to (InOrUnderAny), the OS's reason when
// it cannot tell, kNone otherwise. Asks the OS nothing while no read-only root
// is mounted. Takes the lock shared itself, only to copy the roots' identities.
ErrorCode ReadOnlyRootRefusal(std::string_view path);
// As ReadOnlyRootRefusal, for a caller that holds the lock (either way) and
// found table with it: the OS is asked while it is held.
ErrorCode ReadOnlyRootRefusalHeld(const MountTable* table, std::string_view path);

// The entry that the mount prefix of veskPath names, with *rest set to the text
// after the prefix (a tail of veskPath); null when no mount is selected. The
// caller holds the lock.
const MountEntry* SelectMount(const MountTable* table, std::string_view veskPath,
                              std::string_view* rest);

// As SelectMount, for a vesk path as the stub, stat and enumeration functions
// take it: normalised text followed by a NUL, a path without any ':' taken
// inside "app:" (built in scratch). *rest is NUL-terminated. Null, with the
// last error set to not mounted, when no mount is selected. The caller holds
// the lock.
const MountEntry* SelectMountOrDefault(const MountTable* table, std::string_view text,
                                       PathString& scratch, std::string_view* rest);

// SelectMountOrDefault with the table's lock held shared for as long as the
// lookup lives: what it found may be used until then (a backend call
// included).
class VeskPathLookup {
 public:
  explicit VeskPathLookup(std::string_view text)
      : lock_(MountTableLock()),
        entry_(SelectMountOrDefault(FindMountTable(), text, scratch_, &rest_)) {}
  VeskPathLookup(const VeskPathLookup&) = delete;
  VeskPathLookup& operator=(const VeskPathLookup&) = delete;

  // Null, with the last error set to not mounted, when no mount is selected.
  const MountEntry* entry() const { return entry_; }
  // The text after the mount's prefix, NUL-terminated.
  std::string_view rest() const { return rest_; }

 private:
  std::shared_lock<TableLock> lock_;
  PathString scratch_;
  std::string_view rest_;
  const MountEntry* entry_;
};

}  // namespace veskfs

#endif  // VESKFS_MOUNT_MOUNT_TABLE_H
