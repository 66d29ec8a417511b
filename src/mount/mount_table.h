// The process-wide table of mount names, and vesk path resolution.
//
// A vesk path is a mount prefix (everything up to and including its first ':')
// followed by the rest. Names are looked up exactly, byte by byte. The table has
// no lock: the host uses it from one thread at a time.
#ifndef VESKFS_MOUNT_MOUNT_TABLE_H
#define VESKFS_MOUNT_MOUNT_TABLE_H

#include <map>
#include <memory>

#include "backend/interfaces.h"
#include "backend/text.h"

namespace veskfs {

struct MountEntry {
  std::unique_ptr<IFileSystem> backend;  // never null in a stored entry
  PathString systemPath;                 // as mounted, slashes normalised
};

// std::string orders by unsigned bytes, the shorter of two first when one is a
// prefix of the other.
using MountTable = std::map<PathString, MountEntry>;

// The table, made on first use; its teardown runs when the library is unloaded.
MountTable& GetMountTable();

// The text up to and including its first ':'; empty when there is none.
PathString GetMountPrefix(const PathString& path);

// Stores a mount unless the name is taken or systemPath is not an existing
// directory. Both texts are already normalised.
bool AddMount(MountTable& table, const PathString& name, const PathString& systemPath);

// The mount's system path, '/', and the rest; empty when no mount is selected.
PathString ResolveVeskPath(const MountTable& table, const PathString& veskPath);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_MOUNT_TABLE_H
