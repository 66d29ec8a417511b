// OverlayFileSystem: what one mount name stands for, a search path of roots
// (each a file system with the flags it was mounted with) seen as one file
// system by the mount functions, stubs and mount listings.
//
// Reading, existence tests, stat, translation and listings search the roots
// in the order they were added, passing over a root that cannot be asked;
// writing goes to the first root that is not read-only. A mount of one root
// without flags passes every call straight to that root.
#ifndef VESKFS_MOUNT_OVERLAY_FILE_SYSTEM_H
#define VESKFS_MOUNT_OVERLAY_FILE_SYSTEM_H

#include <string_view>
#include <vector>

#include "core/text.h"
#include "fs/file_system.h"
#include "mount/entry_kind.h"
#include "mount/mount_root.h"

namespace veskfs {

class OverlayFileSystem final {
 public:
  explicit OverlayFileSystem(MountRoot first);

  // Adds a root after the others; on failure (out of memory) nothing changed.
  void AddRoot(MountRoot root);
  const std::vector<MountRoot>& roots() const { return roots_; }
  // One root, no flags: the classic mount, every call passed straight on.
  bool PassesThrough() const { return roots_.size() == 1 && roots_.front().flags == 0; }

  // The root veskFSVeskToSyspath points path at and the path inside it: the
  // first root where it exists, else the first writable root, else the first
  // root (roots that refuse the path are passed over). False when every root
  // refuses it. *inRoot is path itself or a view of storage. A mount that
  // passes straight on answers with its root and path, asking the OS nothing
  // and copying nothing.
  bool Translate(std::string_view path, const MountRoot** root, std::string_view* inRoot,
                 PathString& storage);

  // The file at path (not empty) opened in mode, as IFileSystem::CreateFile
  // opens one: reading takes the first root that has it, writing the first
  // root that is not read-only.
  IFile* CreateFile(const char* path, int32_t mode);
  // The listing of the directory path (a trailing '/', or "" for the top),
  // with fullPrefix in front of every full name; null when no root has it
  // (permission denied when every root refuses the path, as for an open).
  IFileEnum* CreateNamedEnum(const char* path, std::string_view fullPrefix);
  // As IFileSystem::Stat: the first root that has the entry answers, with the
  // read-only bit set for a read-only root, as reading picks it (a root that
  // cannot be asked is passed over); missing when none has it, or the first
  // unanswering root's reason when one could not say.
  bool Stat(const char* path, FileInfo* info);

  // Which root writing uses for path, and path inside it (a confined root's
  // worked-out form): the first root that is not read-only. Null, the reason
  // set, when no root may be written (read-only file system) or that root
  // refuses the path (permission denied). Every write and change to the tree
  // asks this.
  const MountRoot* WritingRoot(std::string_view path, PathString& inRoot);

 private:
  MountRoot* FirstWritable();
  EntryKind KindIn(MountRoot& root, const PathString& inRoot, PathString& found);

  std::vector<MountRoot> roots_;
};

}  // namespace veskfs

#endif  // VESKFS_MOUNT_OVERLAY_FILE_SYSTEM_H
