#include "mount/mount_root.h"

#include "core/error.h"
#include "fs/file_source.h"
#include "fs/native/native_file_system.h"
#include "mount/archive_formats.h"
#include "mount/mounted_file_source.h"
#include "os/os.h"

namespace veskfs {

uint32_t LinkRulesOf(uint32_t flags) {
  return ((flags & VESKFS_MOUNT_CONFINED) != 0 ? platform::kStayBeneath : 0) |
         ((flags & VESKFS_MOUNT_NO_LINKS) != 0 ? platform::kNoLinks : 0);
}

bool KeepsLinkRules(const MountRoot& root, const PathString& inRoot) {
  // A root that limits links is a directory, made by OpenNativeBackend.
  return !root.limitsLinks() ||
         static_cast<const NativeFileSystem&>(*root.fs).KeepsLinkRules(inRoot.c_str());
}

// A backend that cannot open the path sets the reason. A path the native
// backend finds to be no directory names an existing file: with kAll, that
// file is looked at as an archive (archive_formats.h), and a file no format
// recognises stays "not a directory"; a damaged or unreadable archive fails with its own reason.
bool OpenSystemRoot(const PathString& systemPath, RootKinds kinds, uint32_t flags,
                    MountRoot* root) {
  root->systemPath = systemPath;
  const ErrorOnEntry entry;  // the directory attempt fails for an archive
  root->fs.reset(kinds == RootKinds::kAll
                     ? OpenNativeDirectory(systemPath.data(), systemPath.size(), LinkRulesOf(flags))
                     : OpenNativeBackend(systemPath.c_str(), LinkRulesOf(flags)));
  if (root->fs) return true;
  if (kinds != RootKinds::kAll) return false;
  std::shared_ptr<const ByteSource> source;
  if (LastError() == ErrorCode::kNotADirectory) {
    source = OpenFileSource(systemPath.c_str());
  } else if (LastError() == ErrorCode::kNotFound) {
    bool mounted = false;
    const ErrorOnEntry missing;  // nothing on the system: not found, unless a mount has it
    source = OpenMountedFileSource(systemPath, &mounted);
    if (!mounted) {
      missing.Restore();
      return false;
    }
    root->onSystem = false;
  }
  if (!source) return false;  // the system, or the mount, said why
  root->fs = OpenArchive(std::move(source));
  if (!root->fs) return false;  // OpenArchive set the reason
  root->archive = true;
  entry.Restore();
  return true;
}

bool OpenSourceRoot(std::shared_ptr<const ByteSource> source, const PathString& name,
                    MountRoot* root) {
  root->fs = OpenArchive(std::move(source));
  if (!root->fs) return false;  // OpenArchive set the reason
  root->systemPath = name;
  root->archive = true;
  root->onSystem = false;
  return true;
}

}  // namespace veskfs
