// The exported mount functions. veskFSMountPath and veskFSUnmountPath return
// nothing; where they do nothing they still set the last error, for a host
// that asks.
#include <string_view>

#include "api/export_guard.h"
#include "core/error.h"
#include "core/file_info.h"
#include "core/text.h"
#include "mount/copy_pieces.h"
#include "mount/mount_table.h"
#include "mount/mount_target.h"
#include "mount/vesk_paths.h"
#include "veskfs.h"

using namespace veskfs;

extern "C" {

// Does nothing, so a host may call it at any time, repeatedly or not at all.
VESKFS_API void VESKFS_CALL veskFSInitFileSystem(void) {}

// The plain form of veskFSMount: no flags, directories only as roots, and the name goes to
// AddMount whole, without the split into name and point.
VESKFS_API void VESKFS_CALL veskFSMountPath(const char* name, const char* systemPath) {
  if (!HasText(name) || !HasText(systemPath)) return SetError(ErrorCode::kBadArgument);
  GuardedVoid([&] {
    // The MountResult is dropped here, so the last error is the host's only sign of a failed
    // mount.
    AddMount(NormalizedCopy(name), NormalizedCopy(systemPath), 0, RootKinds::kDirectories);
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSMount(const char* name, const char* systemPath,
                                              uint32_t flags) {
  if (!HasText(name) || !HasText(systemPath)) return Fail<veskfsBool>(ErrorCode::kBadArgument, 0);
  // Tested before the target is split or a path copied, so refused flags never reach AddMount.
  if (!CheckMountFlags(flags)) return 0;
  return Guarded<veskfsBool>(0, [&]() -> veskfsBool {
    const NormalizedText target(name);
    PathString nameCopy, point;
    if (!SplitMountTarget(target.view(), nameCopy, point)) return 0;
    // AddMount says why when it fails.
    return AddMount(nameCopy, NormalizedCopy(systemPath), flags, RootKinds::kAll, point) ==
                   MountResult::kMounted
               ? 1
               : 0;
  });
}

VESKFS_API void VESKFS_CALL veskFSUnmountPath(const char* name) {
  if (!HasText(name)) return SetError(ErrorCode::kBadArgument);
  GuardedVoid([&] {
    // Normalised as veskFSMountPath normalises it, so the spelling used to mount also serves to
    // unmount.
    const NormalizedText key(name);
    RemoveMount(key.view());  // says why when there is no such mount
  });
}

VESKFS_API uint32_t VESKFS_CALL veskFSVeskToSyspath(const char* veskPath, char* dest,
                                                    uint32_t length) {
  if (!HasText(veskPath)) return Fail(ErrorCode::kBadArgument, 0u);
  // The text is normalised there, after the thread's remembered translation
  // has been asked, which reads it as it comes.
  return Guarded<uint32_t>(0, [&] { return TranslateVeskPath(veskPath, dest, length); });
}

VESKFS_API uint32_t VESKFS_CALL veskFSGetMounts(char* dest, uint32_t length) {
  return Guarded<uint32_t>(0, [&] {
    // Must stay a named local: pieces only views its characters, and a view of the temporary
    // MountNames() returns would dangle before CopyPieces reads it.
    const PathString names = MountNames();
    const std::string_view pieces[] = {names};
    return CopyPieces(pieces, dest, length);
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSStat(const char* veskPath, veskfsInfo* info) {
  if (!HasText(veskPath) || info == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    const NormalizedText text(veskPath);
    // Filled first and copied out only on success, so a failed lookup leaves the host's info as it
    // was.
    FileInfo found;
    if (!StatVeskPath(text.view(), &found)) return 0;
    CopyInfo(found, info);
    return 1;
  });
}

// Gives 1 for success and 0 for failure, the reverse of veskfsSeek, where 0 is success.
VESKFS_API int32_t VESKFS_CALL veskFSCreateDirectory(const char* systemPath) {
  if (!HasText(systemPath)) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<int32_t>(0, [&] {
    const NormalizedText text(systemPath);
    return CreateSystemDirectory(text.view()) ? 1 : 0;
  });
}

// A name's roots, one at a time and as a list, and the root a path is read
// from.
VESKFS_API veskfsBool VESKFS_CALL veskFSUnmountRoot(const char* name, const char* systemPath) {
  if (!HasText(name) || !HasText(systemPath)) return Fail<veskfsBool>(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&]() -> veskfsBool {
    const NormalizedText target(name);
    PathString nameCopy, point;
    // The same split as in veskFSMount, so a root is named for removal by the target text it was
    // mounted with.
    if (!SplitMountTarget(target.view(), nameCopy, point)) return 0;
    return RemoveMountRoot(nameCopy, point, NormalizedCopy(systemPath)) ? 1 : 0;
  });
}

VESKFS_API uint32_t VESKFS_CALL veskFSGetMountRoots(const char* name, char* dest, uint32_t length) {
  if (!HasText(name)) return Fail(ErrorCode::kBadArgument, 0u);
  // The return type is spelled out because the literal 0 is an int: without it, both returns would
  // have to deduce exactly the same type.
  return Guarded<uint32_t>(0, [&]() -> uint32_t {
    const NormalizedText key(name);
    PathString lines;
    // A false result ends the call before CopyPieces, so dest is not written here.
    if (!MountRootsText(key.view(), lines)) return 0;
    const std::string_view pieces[] = {lines};
    return CopyPieces(pieces, dest, length);
  });
}

VESKFS_API uint32_t VESKFS_CALL veskFSWhichRoot(const char* veskPath, char* dest, uint32_t length) {
  if (!HasText(veskPath)) return Fail(ErrorCode::kBadArgument, 0u);
  return Guarded<uint32_t>(0, [&] {
    const NormalizedText text(veskPath);
    // WhichRoot gets dest and length directly, with no CopyPieces step here; its count is returned
    // unchanged, and anything thrown becomes 0.
    return WhichRoot(text.view(), dest, length);
  });
}

}  // extern "C"
