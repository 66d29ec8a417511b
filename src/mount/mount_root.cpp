#include "mount/mount_root.h"

#include "backend/native_file_system.h"

namespace veskfs {

std::unique_ptr<IFileSystem> OpenMountRoot(const PathString& systemPath) {
  // An archive backend takes its place here: a path that names a file this
  // library can read as a directory tree opens that file's file system. A
  // backend that cannot open the path sets the reason.
  return std::unique_ptr<IFileSystem>(OpenNativeBackend(systemPath.c_str()));
}

}  // namespace veskfs
