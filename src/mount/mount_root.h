// One root of a mount: a file system, the flags it was mounted with, and the
// system path it was mounted from.
#ifndef VESKFS_MOUNT_MOUNT_ROOT_H
#define VESKFS_MOUNT_MOUNT_ROOT_H

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/text.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"
#include "mount/case_listings.h"
#include "os/os.h"
#include "veskfs.h"

namespace veskfs {

// The flags a root keeps (VESKFS_MOUNT_APPEND and VESKFS_MOUNT_PREPEND say
// where it was added, not what it is, and are not kept).
constexpr uint32_t kRootFlags = VESKFS_MOUNT_READ_ONLY | VESKFS_MOUNT_CONFINED |
                                VESKFS_MOUNT_CASE_INSENSITIVE | VESKFS_MOUNT_NO_LINKS;

struct MountRoot {
  std::unique_ptr<IFileSystem> fs;  // never null in a stored root
  uint32_t flags = 0;               // of kRootFlags
  PathString systemPath;            // as mounted, slashes normalised
  // Where the root's top is inside its name: "" for the name's top, else
  // components each followed by a '/' ("textures/hd/"), matched as text.
  PathString mountPoint;
  // An archive: read-only whatever the flags, and its names differ by case
  // on every OS.
  bool archive = false;
  // systemPath names an entry of the system. An archive in memory, read
  // through a host's stub or from a file of another mount has none: its
  // systemPath only names it in translations, and it has no identity.
  bool onSystem = true;
  // What systemPath named when it was mounted, kept for a read-only root on
  // the system only: the paths veskFSCreateDirectory refuses are told by it
  // (root_identity.h).
  platform::EntryIdentity identity{};
  // The listings case-insensitive lookups remember, for a directory root
  // looked up without regard to case; null for any other.
  std::unique_ptr<CaseListings> listings;

  bool readOnly() const { return (flags & VESKFS_MOUNT_READ_ONLY) != 0; }
  bool confined() const { return (flags & VESKFS_MOUNT_CONFINED) != 0; }
  bool caseInsensitive() const { return (flags & VESKFS_MOUNT_CASE_INSENSITIVE) != 0; }
  bool limitsLinks() const {
    return (flags & (VESKFS_MOUNT_CONFINED | VESKFS_MOUNT_NO_LINKS)) != 0 && !archive;
  }
};

// The link rules (platform::kStayBeneath, kNoLinks) a directory root mounted with flags
// keeps: confined, no step out of it; VESKFS_MOUNT_NO_LINKS, no link at all.
uint32_t LinkRulesOf(uint32_t flags);

// Whether inRoot, a path inside root, keeps the root's link rules (always,
// for a root without them or an archive); false, the reason set, when not.
bool KeepsLinkRules(const MountRoot& root, const PathString& inRoot);

// What a mount path may name.
enum class RootKinds {
  // A directory only, named as a directory part is (veskFSMountPath, as
  // veskfsOpenDir takes it): one ':' at the end is left out when it is opened,
  // and kept in the text a translation starts with, as the classic call did.
  kDirectories,
  // A directory, or a file that is an archive, named as written: a ':' at
  // the end is a part of its name (veskFSMount).
  kAll,
};

// Opens the root a mount of systemPath (normalised) makes into *root (its
// fs, archive, onSystem and systemPath): the native directory it names, or
// with kAll the archive a file is, recognised by its bytes (archive_formats.h,
// not by its name); false, with the last error set, when it is neither. This
// is the one place that decides what kind of root a system path makes.
// A directory keeps the link rules of flags (LinkRulesOf).
//
// With kAll a path the system finds nothing at (not found) whose text up to
// its first ':' is a mounted name is a vesk path: the file it names in that
// mount is opened, as a stub opens one for reading, and mounted as an
// archive (mounted_file_source.h). The system is asked first, so a directory
// or archive of the system named like a mount mounts as it always did.
bool OpenSystemRoot(const PathString& systemPath, RootKinds kinds, uint32_t flags, MountRoot* root);

// Opens the archive in source (by its bytes, archive_formats.h) into *root,
// an archive that is no entry of the system, named in translations by name.
// False, the last error set, when no format recognises or can read it.
bool OpenSourceRoot(std::shared_ptr<const ByteSource> source, const PathString& name,
                    MountRoot* root);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_MOUNT_ROOT_H
