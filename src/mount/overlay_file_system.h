// OverlayFileSystem: what one mount name stands for, a search path of roots
// (each a file system with the flags it was mounted with) seen as one file
// system, so that handles, stubs and enumerations work on it as on any other.
//
// Reading, existence tests and listings search the roots in the order they
// were added; writing goes to the first root that is not read-only. A mount of
// one root without flags passes every call straight to that root.
#ifndef VESKFS_MOUNT_OVERLAY_FILE_SYSTEM_H
#define VESKFS_MOUNT_OVERLAY_FILE_SYSTEM_H

#include <string_view>
#include <vector>

#include "core/text.h"
#include "fs/file_system.h"
#include "mount/entry_kind.h"
#include "mount/mount_root.h"

namespace veskfs {

class OverlayFileSystem final : public IFileSystem {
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
  // refuses it. *inRoot is path itself or a view of storage. A plain mount
  // answers with its root and path, asking the OS nothing and copying nothing.
  bool Translate(std::string_view path, const MountRoot** root, std::string_view* inRoot,
                 PathString& storage);

  // The listing of the directory path (a trailing '/', or "" for the top),
  // with fullPrefix in front of every full name; null when no root has it.
  IFileEnum* CreateNamedEnum(const char* path, std::string_view fullPrefix);

  IFile* CreateFile(const char* path, int32_t mode) override;
  IFileEnum* CreateEnum(const char* path) override;
  bool IsFileExist(const char* path, uint8_t* exists) override;
  bool DeleteDirectory(const char* path) override;
  bool IsDirectoryExist(const char* path, uint8_t* exists) override;
  // The first root that has the entry answers, with the read-only bit set for
  // a read-only root; missing when none has it.
  bool Stat(const char* path, FileInfo* info) override;
  bool DeleteFile(const char* path) override;
  bool RenameFile(const char* from, const char* to) override;
  bool CopyFile(const char* from, const char* to, uint32_t flag) override;
  bool MoveFile(const char* from, const char* to, uint32_t flag) override;
  bool BeginTrans() override;
  bool CommitTrans() override;

 private:
  MountRoot* FirstWritable();
  EntryKind KindIn(MountRoot& root, const PathString& inRoot, PathString& found);
  // Whether the first root that has path has it as the kind wanted.
  bool ExistsAs(const char* path, uint8_t* exists, EntryKind wanted);

  std::vector<MountRoot> roots_;
};

}  // namespace veskfs

#endif  // VESKFS_MOUNT_OVERLAY_FILE_SYSTEM_H
