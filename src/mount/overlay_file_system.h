// OverlayFileSystem: what one mount name stands for, a search path of roots
// (each a file system with the flags it was mounted with) seen as one file
// system by the mount functions, stubs and mount listings.
//
// Reading, existence tests, stat, translation and listings search the roots
// in their order (each added after the others, or with VESKFS_MOUNT_PREPEND in
// front of them), passing over a root that cannot be asked; writing goes to
// the first root that is not read-only. A root mounted at a mount point
// ("textures/hd/") holds only the paths below it, and the directories on the
// way to it ("", "textures/") exist while it does. A mount of one root at the
// name's top without flags passes every call straight to that root.
#ifndef VESKFS_MOUNT_OVERLAY_FILE_SYSTEM_H
#define VESKFS_MOUNT_OVERLAY_FILE_SYSTEM_H

#include <string_view>
#include <vector>

#include "core/text.h"
#include "fs/file_system.h"
#include "mount/entry_kind.h"
#include "mount/mount_root.h"

namespace veskfs {

// A root of the name and the path inside it that a path of the name stands
// for.
struct RootChoice {
  MountRoot* root = nullptr;
  PathString inRoot;
};

class OverlayFileSystem final {
 public:
  explicit OverlayFileSystem(MountRoot first);

  // Adds a root after the others, or in front of them; on failure (out of
  // memory) nothing changed.
  void AddRoot(MountRoot root, bool inFront);
  // Takes the root at index out, keeping the others in their order.
  void RemoveRoot(size_t index);
  const std::vector<MountRoot>& roots() const { return roots_; }
  // One root at the top, no flags: the classic mount, every call passed
  // straight on.
  bool PassesThrough() const {
    return roots_.size() == 1 && roots_.front().flags == 0 && roots_.front().mountPoint.empty();
  }

  // The root reading path would use: the first root where it exists (a
  // directory on the way to a root's mount point exists there, at the root's
  // top). False, the reason set, when none has it: permission denied when a
  // root refuses it and no other has it, not found otherwise.
  bool ReadingRoot(std::string_view path, RootChoice* choice);
  // The root writing path would use: the first root that is not read-only and
  // holds the path (at or below its mount point). False, the reason set, when
  // that root refuses it (permission denied) or there is none (read-only file
  // system). Every write and change to the tree asks this.
  bool WritingRoot(std::string_view path, RootChoice* choice);

  // The root veskFSVeskToSyspath points path at and the path inside it: the
  // first root where it exists, else the first writable root that may hold
  // it, else the first root that may (roots that refuse the path, and roots
  // mounted beside it, are passed over). False, the reason set, when no root
  // may hold it: permission denied when one refuses it, not found otherwise.
  // *inRoot is path itself or a view of storage. A mount that passes straight
  // on answers with its root and path, asking the OS nothing and copying
  // nothing.
  bool Translate(std::string_view path, const MountRoot** root, std::string_view* inRoot,
                 PathString& storage);

  // The file at path (not empty) opened in mode, as IFileSystem::CreateFile
  // opens one: reading takes the first root that has it, writing the first
  // root that is not read-only.
  IFile* CreateFile(const char* path, int32_t mode);
  // As CreateFile, in a mode already decoded (from open flags).
  IFile* OpenFile(const char* path, const OpenMode& mode);
  // The listing of the directory path (a trailing '/', or "" for the top),
  // with fullPrefix in front of every full name; null when no root has it
  // (permission denied when every root refuses the path, as for an open).
  IFileEnum* CreateNamedEnum(const char* path, std::string_view fullPrefix);
  // As IFileSystem::Stat: the first root that has the entry answers, with the
  // read-only bit set for a read-only root, as reading picks it (a root that
  // cannot be asked is passed over); missing when none has it, or the first
  // unanswering root's reason when one could not say.
  bool Stat(const char* path, FileInfo* info);

 private:
  // CreateFile and OpenFile past the mount that passes straight on.
  IFile* OpenDecoded(const char* path, const OpenMode& mode);
  // What ReadingRoot and Translate share: *held as ReadingRoot gives it, or
  // with fallback the root a missing path is pointed at (*held left empty).
  bool Find(std::string_view path, RootChoice* held, RootChoice* fallback);
  EntryKind KindIn(MountRoot& root, const PathString& inRoot, PathString& found);

  std::vector<MountRoot> roots_;
};

}  // namespace veskfs

#endif  // VESKFS_MOUNT_OVERLAY_FILE_SYSTEM_H
