// Enumeration handles: made like file handles, closed by the same routine.
#include <memory>

#include "api/export_guard.h"
#include "api/handles.h"
#include "fs/name_array.h"

namespace veskfs {
namespace {

IFileEnum* EnumOf(veskfsEnumHandle* handle) {
  return handle == nullptr ? nullptr : handle->enumerator;
}

// Until a handle is handed out it owns only its enumerator (and, when it made
// one, its directory handle, held apart in a DirHandlePtr).
struct PendingEnum {
  std::unique_ptr<veskfsHandle> record{new veskfsHandle};
  std::unique_ptr<IFileEnum> enumerator;
  veskfsEnumHandle* HandOut() {
    record->enumerator = enumerator.release();
    return record.release();
  }
};

}  // namespace
}  // namespace veskfs

using namespace veskfs;

extern "C" {

VESKFS_API veskfsEnumHandle* VESKFS_CALL veskfsCreateEnumIndir(veskfsDirHandle* dir,
                                                               const char* path) {
  if (dir == nullptr || dir->fs == nullptr || path == nullptr)
    return Fail<veskfsEnumHandle*>(ErrorCode::kBadArgument, nullptr);
  return Guarded<veskfsEnumHandle*>(nullptr, [&]() -> veskfsEnumHandle* {
    PendingEnum pending;
    pending.record->dir = dir;
    pending.enumerator.reset(BackendCreateEnum(*dir->fs, path));
    if (!pending.enumerator) return nullptr;
    return pending.HandOut();
  });
}

VESKFS_API veskfsEnumHandle* VESKFS_CALL veskfsCreateEnum(const char* path) {
  if (path == nullptr) return Fail<veskfsEnumHandle*>(ErrorCode::kBadArgument, nullptr);
  return Guarded<veskfsEnumHandle*>(nullptr, [&]() -> veskfsEnumHandle* {
    PathString directory, name;
    if (!SplitPath(path, directory, name)) return nullptr;
    DirHandlePtr dir = OpenDirHandle(std::move(directory));
    if (!dir) return nullptr;
    PendingEnum pending;
    pending.enumerator.reset(BackendCreateEnum(*dir->fs, name.c_str()));
    if (!pending.enumerator) return nullptr;
    pending.record->dir = dir.release();
    pending.record->ownsDir = true;
    return pending.HandOut();
  });
}

// The end of the walk is no failure: only a NULL handle sets the last error.
VESKFS_API veskfsBool VESKFS_CALL veskfsMoveNext(veskfsEnumHandle* h) {
  IFileEnum* e = EnumOf(h);
  if (e == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return e->MoveNext() ? 1 : 0; });
}

VESKFS_API void VESKFS_CALL veskfsReset(veskfsEnumHandle* h) {
  IFileEnum* e = EnumOf(h);
  GuardedVoid([&] {
    if (e != nullptr) e->Reset();
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsGetName(veskfsEnumHandle* h, char** name) {
  IFileEnum* e = EnumOf(h);
  if (e == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return e->GetName(name) ? 1 : 0; });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsGetFullName(veskfsEnumHandle* h, char** fullName) {
  IFileEnum* e = EnumOf(h);
  if (e == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return e->GetFullName(fullName) ? 1 : 0; });
}

// 0 is also the answer for a file: only a NULL handle sets the last error.
VESKFS_API veskfsBool VESKFS_CALL veskfsIsDirectory(veskfsEnumHandle* h) {
  IFileEnum* e = EnumOf(h);
  if (e == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return e->IsDirectory() ? 1 : 0; });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsGetInfo(veskfsEnumHandle* h, veskfsInfo* info) {
  IFileEnum* e = EnumOf(h);
  if (e == nullptr || info == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] {
    FileInfo found;
    if (!e->GetInfo(&found)) return 0;
    CopyInfo(found, info);
    return 1;
  });
}

VESKFS_API void VESKFS_CALL veskfsFreeName(char* name) {
  GuardedVoid([&] { ReturnNameArray(name); });
}

}  // extern "C"
