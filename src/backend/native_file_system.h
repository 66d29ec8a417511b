// NativeFileSystem: a directory of the host file system, in which paths are
// opened, enumerated and tested. Made only by OpenNativeBackend.
#ifndef VESKFS_BACKEND_NATIVE_FILE_SYSTEM_H
#define VESKFS_BACKEND_NATIVE_FILE_SYSTEM_H

#include "backend/interfaces.h"
#include "backend/text.h"

namespace veskfs {

// A new file system rooted at path (UTF-8; one trailing ':' is ignored), or
// null unless path names an existing directory. path may be null.
IFileSystem* OpenNativeBackend(const char* path);

// Sets the thread's last error for a directory path (in the OS's form) that
// the system could not reach, saying "not a directory" for "file.txt/" on
// every system.
void SetErrorOfUnreachableDirectory(const OsString& path);

class NativeFileSystem final : public IFileSystem {
 public:
  // root: in the OS's form, '/' separators, ending in '/'. Kept as given: a
  // relative root is resolved by the OS at each use.
  explicit NativeFileSystem(OsString root) : root_(std::move(root)) {}

  IFile* CreateFile(const char* path, int32_t mode) override;
  IFileEnum* CreateEnum(const char* path) override;
  bool IsFileExist(const char* path, uint8_t* exists) override;
  bool DeleteDirectory(const char* path) override;
  bool IsDirectoryExist(const char* path, uint8_t* exists) override;
  bool Stat(const char* path, FileInfo* info) override;
  bool DeleteFile(const char* path) override;
  bool RenameFile(const char* from, const char* to) override;
  bool CopyFile(const char* from, const char* to, uint32_t flag) override;
  bool MoveFile(const char* from, const char* to, uint32_t flag) override;
  bool BeginTrans() override;
  bool CommitTrans() override;

  const OsString& root() const { return root_; }

 private:
  // The root followed directly by the OS's form of path. False when path
  // cannot be converted: the root alone would name another place.
  bool FullPath(const char* path, OsPath& full) const;
  uint32_t Attributes(const char* path) const;

  const OsString root_;
};

}  // namespace veskfs

#endif  // VESKFS_BACKEND_NATIVE_FILE_SYSTEM_H
