// The mounts given with --mount, and how a path is told to be a vesk path.
#ifndef VESK_MOUNTS_H
#define VESK_MOUNTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// One root given with --mount: its name, directory and VESKFS_MOUNT_ flags
// (those the root keeps), and its mount point inside the name ("" for the
// top, else "textures/hd/").
struct MountedRoot {
  std::string name;
  std::string dir;
  uint32_t flags;
  std::string point;
};

// Mounts one --mount argument (NAME=DIR, or NAME=DIR:OPTIONS with OPTIONS a
// comma-separated list of ro, confined, nocase, nolinks, prepend; NAME may go
// on with a mount point, app/textures/hd/ or app:textures/hd/). A NAME given
// again gets DIR as a further root, searched after the earlier ones (before
// them with prepend). Returns kOk, or prints why not and returns kFailed (the
// directory) or kUsage (the argument's form).
int AddMount(const std::string& argument);

// Every root mounted so far, the roots of each name in search order.
const std::vector<MountedRoot>& MountedRoots();

// Whether the root is an archive (a file; mounted read-only whatever its
// options).
bool IsArchive(const MountedRoot& root);

// The archive root whose tree the system path (as Resolve gives it, the
// archive's path and a path inside it) lies in; null for a path outside every
// archive.
const MountedRoot* ArchiveHolding(const std::string& system);

// The option words of flags, comma-separated ("ro,nocase"); "" for none.
std::string OptionsText(uint32_t flags);

// Whether the path is a vesk path: its text up to its first ':' is a name given
// with --mount, or is written like one (see UnmountedName) though not mounted.
bool IsVeskPath(const std::string& path);

// The system path a vesk path stands for; "" when it selects no mount.
std::string Resolve(const std::string& veskPath);

// For a path that is not a vesk path but is written like one ("app:x", not a
// drive letter): the name it would be a vesk path of ("app:"). "" for any
// other path.
std::string UnmountedName(const std::string& path);

// '\' taken as '/', as the library takes it.
std::string Slashed(std::string text);

}  // namespace vesk

#endif  // VESK_MOUNTS_H
