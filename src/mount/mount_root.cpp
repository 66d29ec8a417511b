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
uint32_t LinkRulesOf(uint32_t flags) {
  return ((flags & VESKFS_MOUNT_CONFINED) != 0 ? platform::kStayBeneath : 0) |
         ((flags & VESKFS_MOUNT_NO_LINKS) != 0 ? platform::kNoLinks : 0);
}

bool KeepsLinkRules(const MountRoot& root, const PathString& inRoot) {
  // A root that limits links is a directory, made by OpenNativeBackend.
  return !root.limitsLinks() ||
         static_cast<const NativeFileSystem&>(*root.fs).KeepsLinkRules(inRoot.c_str());
}

std::unique_ptr<IFileSystem> OpenMountRoot(const PathString& systemPath, RootKinds kinds,
                                           uint32_t flags, bool* archive) {
  *archive = false;
  const ErrorOnEntry entry;  // the directory attempt fails for an archive
  std::unique_ptr<IFileSystem> native(
      kinds == RootKinds::kAll
          ? OpenNativeDirectory(systemPath.data(), systemPath.size(), LinkRulesOf(flags))
          : OpenNativeBackend(systemPath.c_str(), LinkRulesOf(flags)));
  if (native || kinds != RootKinds::kAll || LastError() != ErrorCode::kNotADirectory) return native;
  ZipStatus status;
  std::unique_ptr<IFileSystem> zip = OpenZipBackend(systemPath.c_str(), &status);
  if (!zip) return nullptr;  // OpenZipBackend set the reason
  *archive = true;
  entry.Restore();
  return zip;
}

}  // namespace veskfs
