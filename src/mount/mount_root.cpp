#include "mount/mount_root.h"

#include "core/error.h"
#include "fs/native/native_file_system.h"
#include "fs/zip/zip_file_system.h"
#include "os/os.h"

namespace veskfs {

// A backend that cannot open the path sets the reason. A path the native
// backend finds to be no directory names an existing file: with kAll, that
// file is looked at as an archive, and a file without an end record stays "not
// a directory"; a damaged or unreadable archive fails with its own reason.
std::unique_ptr<IFileSystem> OpenMountRoot(const PathString& systemPath, RootKinds kinds,
                                           bool* archive) {
  *archive = false;
  std::unique_ptr<IFileSystem> native(OpenNativeBackend(systemPath.c_str()));
  if (native || kinds != RootKinds::kAll || LastError() != ErrorCode::kNotADirectory) return native;
  ZipStatus status;
  std::unique_ptr<IFileSystem> zip = OpenZipBackend(systemPath.c_str(), &status);
  if (!zip) return nullptr;  // OpenZipBackend set the reason
  *archive = true;
  return zip;
}

}  // namespace veskfs
