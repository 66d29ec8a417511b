// The process-wide table of mount names, and vesk path resolution.
//
// A vesk path is a mount prefix (everything up to and including its first ':')
// followed by the rest. Names are looked up exactly, byte by byte. The table has
// no lock: the host uses it from one thread at a time.
#ifndef VESKFS_MOUNT_MOUNT_TABLE_H
#define VESKFS_MOUNT_MOUNT_TABLE_H

#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "backend/interfaces.h"
#include "backend/text.h"

namespace veskfs {

struct MountEntry {
  std::unique_ptr<IFileSystem> backend;  // never null in a stored entry
  PathString systemPath;                 // as mounted, slashes normalised
};

// std::string orders by unsigned bytes, the shorter of two first when one is a
// prefix of the other. std::less<> lets a prefix be looked up as a view into
// the vesk path, without a copy of it.
using MountTable = std::map<PathString, MountEntry, std::less<>>;

// The table, made on first use; its teardown runs when the library is unloaded.
MountTable& GetMountTable();

// The text up to and including its first ':'; empty when there is none.
PathString GetMountPrefix(const PathString& path);

// Stores a mount unless the name is taken or systemPath is not an existing
// directory. Both texts are already normalised.
bool AddMount(MountTable& table, const PathString& name, const PathString& systemPath);

// The entry that the mount prefix of veskPath names, with *rest set to the text
// after the prefix (a tail of veskPath); null when no mount is selected.
const MountEntry* SelectMount(const MountTable& table, std::string_view veskPath,
                              std::string_view* rest);

// As SelectMount, for a vesk path as the stub and stat functions take it:
// normalised text followed by a NUL, a path without any ':' taken inside
// "app:" (built in scratch). *rest is NUL-terminated. Null, with the last
// error set to not mounted, when no mount is selected.
const MountEntry* SelectMountOrDefault(const MountTable& table, std::string_view text,
                                       PathString& scratch, std::string_view* rest);

// The mount's system path, '/', and the rest; empty when no mount is selected.
PathString ResolveVeskPath(const MountTable& table, const PathString& veskPath);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_MOUNT_TABLE_H
