// Directory handles: veskfsOpenDir, veskfsCloseDir and the per-directory
// functions, each a thin pass to one backend operation.
#include <cstdint>

#include "api/export_guard.h"
#include "api/handles.h"
#include "fs/native/native_file_system.h"

namespace veskfs {

void CloseDirHandle(veskfsDirHandle* dir) {
  if (dir == nullptr) return;
  delete dir->backend;
  delete dir;
}

DirHandlePtr OpenDirHandle(PathString path) {
  DirHandlePtr dir(new veskfsDirHandle);
  dir->path = std::move(path);
  dir->native = OpenNativeBackend(dir->path.c_str());
  dir->backend = dir->native;
  if (dir->backend == nullptr) return nullptr;
  return dir;
}

namespace {

bool Usable(const veskfsDirHandle* dir) {
  return dir != nullptr && dir->backend != nullptr;
}

// The shape of every per-directory function with one path.
template <typename Operation>
veskfsBool WithPath(veskfsDirHandle* dir, const char* path, Operation operation) {
  if (!Usable(dir) || path == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    const NormalizedText text(path);
    return operation(dir->backend, text.c_str()) ? 1 : 0;
  });
}

// The existence tests: on the host's file system the text goes, measured, to
// the inline test of NativeFileSystem, which asks the OS from this frame;
// anything else takes the backend's virtual operation.
template <typename Native, typename Operation>
veskfsBool Exists(veskfsDirHandle* dir, const char* path, Native native, Operation operation) {
  if (!Usable(dir) || path == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    const NormalizedText text(path);
    const bool answered =
        dir->native != nullptr ? native(*dir->native, text) : operation(dir->backend, text.c_str());
    return answered ? 1 : 0;
  });
}

template <typename Operation>
veskfsBool WithTwoPaths(veskfsDirHandle* dir, const char* from, const char* to,
                        Operation operation) {
  if (!Usable(dir) || from == nullptr || to == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    const NormalizedText fromText(from);
    const NormalizedText toText(to);
    return operation(dir->backend, fromText.c_str(), toText.c_str()) ? 1 : 0;
  });
}

}  // namespace
}  // namespace veskfs

using namespace veskfs;

extern "C" {

VESKFS_API veskfsDirHandle* VESKFS_CALL veskfsOpenDir(const char* path) {
  if (!HasText(path)) return Fail<veskfsDirHandle*>(ErrorCode::kBadArgument, nullptr);
  return Guarded<veskfsDirHandle*>(nullptr,
                                   [&] { return OpenDirHandle(NormalizedCopy(path)).release(); });
}

VESKFS_API void VESKFS_CALL veskfsCloseDir(veskfsDirHandle* dir) {
  GuardedVoid([&] { CloseDirHandle(dir); });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsIsFileExist(veskfsDirHandle* dir, const char* path,
                                                    veskfsBool* exists) {
  return Exists(
      dir, path,
      [&](NativeFileSystem& fs, const NormalizedText& p) {
        return fs.IsFileExist(p.c_str(), p.size(), exists);
      },
      [&](IFileSystem* fs, const char* p) { return fs->IsFileExist(p, exists); });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsIsDirectoryExist(veskfsDirHandle* dir, const char* path,
                                                         veskfsBool* exists) {
  return Exists(
      dir, path,
      [&](NativeFileSystem& fs, const NormalizedText& p) {
        return fs.IsDirectoryExist(p.c_str(), p.size(), exists);
      },
      [&](IFileSystem* fs, const char* p) { return fs->IsDirectoryExist(p, exists); });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsStat(veskfsDirHandle* dir, const char* path,
                                             veskfsInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return WithPath(dir, path, [&](IFileSystem* fs, const char* p) {
    FileInfo found;
    if (!fs->Stat(p, &found)) return false;
    CopyInfo(found, info);
    return true;
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsDeleteDirectory(veskfsDirHandle* dir, const char* path) {
  return WithPath(dir, path, [](IFileSystem* fs, const char* p) { return fs->DeleteDirectory(p); });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsDeleteFile(veskfsDirHandle* dir, const char* path) {
  return WithPath(dir, path, [](IFileSystem* fs, const char* p) { return fs->DeleteFile(p); });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsRenameFile(veskfsDirHandle* dir, const char* from,
                                                   const char* to) {
  return WithTwoPaths(dir, from, to, [](IFileSystem* fs, const char* f, const char* t) {
    return fs->RenameFile(f, t);
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsCopyFile(veskfsDirHandle* dir, const char* from,
                                                 const char* to, uint32_t flag) {
  return WithTwoPaths(dir, from, to, [&](IFileSystem* fs, const char* f, const char* t) {
    return fs->CopyFile(f, t, flag);
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsMoveFile(veskfsDirHandle* dir, const char* from,
                                                 const char* to, uint32_t flag) {
  return WithTwoPaths(dir, from, to, [&](IFileSystem* fs, const char* f, const char* t) {
    return fs->MoveFile(f, t, flag);
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsBeginTrans(veskfsDirHandle* dir) {
  if (!Usable(dir)) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return dir->backend->BeginTrans() ? 1 : 0; });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsCommitTrans(veskfsDirHandle* dir) {
  if (!Usable(dir)) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return dir->backend->CommitTrans() ? 1 : 0; });
}

}  // extern "C"
