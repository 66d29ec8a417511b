// Directory handles: veskfsOpenDir, veskfsCloseDir and the per-directory
// functions, each a thin pass to one operation of the host's file system, or
// declined here.
#include <cstdint>

#include "api/export_guard.h"
#include "api/handles.h"
#include "fs/native/native_file_system.h"

namespace veskfs {

void CloseDirHandle(veskfsDirHandle* dir) {
  if (dir == nullptr) return;
  delete dir->fs;
  delete dir;
}

DirHandlePtr OpenDirHandle(PathString path) {
  DirHandlePtr dir(new veskfsDirHandle);
  dir->path = std::move(path);
  dir->fs = OpenNativeBackend(dir->path.c_str());
  if (dir->fs == nullptr) return nullptr;
  return dir;
}

namespace {

bool Usable(const veskfsDirHandle* dir) {
  return dir != nullptr && dir->fs != nullptr;
}

// The shape of every per-directory function with one path: the text goes,
// measured, to the file system. The existence tests are inline there, so that
// they ask the OS from this frame.
template <typename Operation>
veskfsBool WithPath(veskfsDirHandle* dir, const char* path, Operation operation) {
  if (!Usable(dir) || path == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    const NormalizedText text(path);
    return operation(*dir->fs, text) ? 1 : 0;
  });
}

// The changing operations: no directory handle can change its directory. The
// arguments are tested as for any other function, then the call is declined.
veskfsBool Decline(const veskfsDirHandle* dir, bool argumentsGiven) {
  if (!Usable(dir) || !argumentsGiven) return Fail(ErrorCode::kBadArgument, 0);
  return Fail(ErrorCode::kNotSupported, 0);
}

}  // namespace
}  // namespace veskfs

using namespace veskfs;

extern "C" {

VESKFS_API veskfsDirHandle* VESKFS_CALL veskfsOpenDir(const char* path) {
  if (!HasText(path)) return Fail<veskfsDirHandle*>(ErrorCode::kBadArgument, nullptr);
  // release() passes ownership to the caller, who gives it back through veskfsCloseDir. On an
  // empty DirHandlePtr it yields NULL, which is how a failed open is reported.
  return Guarded<veskfsDirHandle*>(nullptr,
                                   [&] { return OpenDirHandle(NormalizedCopy(path)).release(); });
}

// A NULL handle is a no-op and sets no error here.
VESKFS_API void VESKFS_CALL veskfsCloseDir(veskfsDirHandle* dir) {
  GuardedVoid([&] { CloseDirHandle(dir); });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsIsFileExist(veskfsDirHandle* dir, const char* path,
                                                    veskfsBool* exists) {
  return WithPath(dir, path, [&](const NativeFileSystem& fs, const NormalizedText& p) {
    return fs.IsFileExist(p.c_str(), p.size(), exists);
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsIsDirectoryExist(veskfsDirHandle* dir, const char* path,
                                                         veskfsBool* exists) {
  return WithPath(dir, path, [&](const NativeFileSystem& fs, const NormalizedText& p) {
    return fs.IsDirectoryExist(p.c_str(), p.size(), exists);
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsStat(veskfsDirHandle* dir, const char* path,
                                             veskfsInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return WithPath(dir, path, [&](NativeFileSystem& fs, const NormalizedText& p) {
    FileInfo found;
    if (!fs.Stat(p.c_str(), &found)) return false;
    CopyInfo(found, info);
    return true;
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsDeleteDirectory(veskfsDirHandle* dir, const char* path) {
  return Decline(dir, path != nullptr);
}

VESKFS_API veskfsBool VESKFS_CALL veskfsDeleteFile(veskfsDirHandle* dir, const char* path) {
  return Decline(dir, path != nullptr);
}

VESKFS_API veskfsBool VESKFS_CALL veskfsRenameFile(veskfsDirHandle* dir, const char* from,
                                                   const char* to) {
  return Decline(dir, from != nullptr && to != nullptr);
}

VESKFS_API veskfsBool VESKFS_CALL veskfsCopyFile(veskfsDirHandle* dir, const char* from,
                                                 const char* to, uint32_t) {
  return Decline(dir, from != nullptr && to != nullptr);
}

VESKFS_API veskfsBool VESKFS_CALL veskfsMoveFile(veskfsDirHandle* dir, const char* from,
                                                 const char* to, uint32_t) {
  return Decline(dir, from != nullptr && to != nullptr);
}

VESKFS_API veskfsBool VESKFS_CALL veskfsBeginTrans(veskfsDirHandle* dir) {
  return Decline(dir, true);
}

VESKFS_API veskfsBool VESKFS_CALL veskfsCommitTrans(veskfsDirHandle* dir) {
  return Decline(dir, true);
}

}  // extern "C"
