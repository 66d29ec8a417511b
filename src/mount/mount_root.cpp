#include "mount/mount_root.h"

#include "core/error.h"
#include "fs/file_source.h"
#include "fs/native/native_file_system.h"
#include "mount/archive_formats.h"
#include "os/os.h"

namespace veskfs {

// A backend that cannot open the path sets the reason. A path the native
// backend finds to be no directory names an existing file: with kAll, that
// file is looked at as an archive (archive_formats.h), and a file no format
// recognises stays "not a directory"; a damaged or unreadable archive fails with its own reason.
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
  std::shared_ptr<const ByteSource> source = OpenFileSource(systemPath.c_str());
  if (!source) return nullptr;  // OpenFileSource set the reason
  std::unique_ptr<IFileSystem> opened = OpenArchive(std::move(source));
  if (!opened) return nullptr;  // OpenArchive set the reason
  *archive = true;
  entry.Restore();
  return opened;
}

}  // namespace veskfs
