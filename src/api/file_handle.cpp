// File handles, and the close routine that file and enumeration handles share.
#include <memory>

#include "api/export_guard.h"
#include "api/handles.h"
#include "core/open_mode.h"

namespace veskfs {
namespace {

// Owns a handle record until it is handed out; closes whatever it holds.
struct HandleCloser {
  void operator()(veskfsHandle* handle) const;
};
using HandlePtr = std::unique_ptr<veskfsHandle, HandleCloser>;

void CloseHandle(veskfsHandle* handle) {
  if (handle == nullptr) return;
  // The object always goes before the backend that made it.
  delete handle->file;
  delete handle->enumerator;
  if (handle->ownsDir) CloseDirHandle(handle->dir);
  delete handle;
}

void HandleCloser::operator()(veskfsHandle* handle) const {
  CloseHandle(handle);
}

IFile* FileOf(veskfsFileHandle* handle) {
  return handle == nullptr ? nullptr : handle->file;
}

// A handle on the file open(fs, path) opens in dir's file system; dir stays
// the caller's.
template <typename Open>
veskfsFileHandle* OpenInDir(veskfsDirHandle* dir, const char* path, Open&& open) {
  HandlePtr handle(new veskfsHandle);
  handle->dir = dir;
  handle->file = open(dir->fs, path);
  if (handle->file == nullptr) return nullptr;
  return handle.release();
}

// A handle on the file open(fs, name) opens in a directory of its own, split
// from the full path as SplitPath splits it.
template <typename Open>
veskfsFileHandle* OpenBySystemPath(const char* path, Open&& open) {
  PathString directory, name;
  if (!SplitPath(path, directory, name)) return nullptr;
  DirHandlePtr dir = OpenDirHandle(std::move(directory));
  if (!dir) return nullptr;
  HandlePtr handle(new veskfsHandle);
  handle->dir = dir.release();
  handle->ownsDir = true;  // from here the record closes the private directory
  handle->file = open(handle->dir->fs, name.c_str());
  if (handle->file == nullptr) return nullptr;
  return handle.release();
}

}  // namespace

int64_t FileTell64(IFile* file) {
  if (file == nullptr) return Fail<int64_t>(ErrorCode::kBadArgument, -1);
  return file->Tell64();
}

int32_t FileSeek64(IFile* file, int64_t offset, int32_t origin) {
  if (file == nullptr || !IsSeekOrigin(origin)) return Fail(ErrorCode::kBadArgument, -1);
  return file->Seek64(offset, origin) == 0 ? 0 : -1;
}

int64_t FileSize(IFile* file) {
  if (file == nullptr) return Fail<int64_t>(ErrorCode::kBadArgument, -1);
  return file->Size();
}

}  // namespace veskfs

using namespace veskfs;

extern "C" {

VESKFS_API veskfsFileHandle* VESKFS_CALL veskfsCreateFileIndir(veskfsDirHandle* dir,
                                                               const char* path, int32_t mode) {
  if (!HasText(path) || dir == nullptr || dir->fs == nullptr)
    return Fail<veskfsFileHandle*>(ErrorCode::kBadArgument, nullptr);
  return Guarded<veskfsFileHandle*>(nullptr, [&] {
    return OpenInDir(dir, path, [mode](IFileSystem* fs, const char* name) {
      return BackendCreateFile(fs, name, mode);
    });
  });
}

VESKFS_API veskfsFileHandle* VESKFS_CALL veskfsCreateFile(const char* path, int32_t mode) {
  if (!HasText(path)) return Fail<veskfsFileHandle*>(ErrorCode::kBadArgument, nullptr);
  return Guarded<veskfsFileHandle*>(nullptr, [&] {
    return OpenBySystemPath(path, [mode](IFileSystem* fs, const char* name) {
      return BackendCreateFile(fs, name, mode);
    });
  });
}

VESKFS_API veskfsFileHandle* VESKFS_CALL veskfsOpenFileIndir(veskfsDirHandle* dir, const char* path,
                                                             uint32_t flags) {
  OpenMode mode;
  if (!HasText(path) || dir == nullptr || dir->fs == nullptr || !OpenModeOfFlags(flags, &mode))
    return Fail<veskfsFileHandle*>(ErrorCode::kBadArgument, nullptr);
  return Guarded<veskfsFileHandle*>(nullptr, [&] {
    return OpenInDir(dir, path, [&mode](IFileSystem* fs, const char* name) {
      return BackendOpenFile(fs, name, mode);
    });
  });
}

VESKFS_API veskfsFileHandle* VESKFS_CALL veskfsOpenFile(const char* path, uint32_t flags) {
  OpenMode mode;
  if (!HasText(path) || !OpenModeOfFlags(flags, &mode))
    return Fail<veskfsFileHandle*>(ErrorCode::kBadArgument, nullptr);
  return Guarded<veskfsFileHandle*>(nullptr, [&] {
    return OpenBySystemPath(path, [&mode](IFileSystem* fs, const char* name) {
      return BackendOpenFile(fs, name, mode);
    });
  });
}

VESKFS_API void VESKFS_CALL veskfsCloseFile(veskfsFileHandle* file) {
  GuardedVoid([&] { CloseHandle(file); });
}

// One entry point under two names. GCC marks the target nothrow wherever it
// cannot be replaced at load time (executables, Windows) and then rejects an
// alias without that attribute; clang reads the attribute as a noexcept that
// the header's declaration lacks.
VESKFS_API void VESKFS_CALL veskfsCloseEnum(veskfsEnumHandle* h)
#if defined(__clang__)
    __attribute__((alias("veskfsCloseFile")));
#else
    __attribute__((alias("veskfsCloseFile"), nothrow));
#endif

VESKFS_API uint32_t VESKFS_CALL veskfsRead(veskfsFileHandle* file, void* buffer, uint32_t size) {
  IFile* f = FileOf(file);
  if (f == nullptr) return Fail(ErrorCode::kBadArgument, 0u);
  return Guarded<uint32_t>(0, [&] { return f->Read(buffer, size); });
}

VESKFS_API uint32_t VESKFS_CALL veskfsWrite(veskfsFileHandle* file, const void* buffer,
                                            uint32_t size) {
  IFile* f = FileOf(file);
  if (f == nullptr) return Fail(ErrorCode::kBadArgument, 0u);
  return Guarded<uint32_t>(0, [&] { return f->Write(buffer, size); });
}

// A NULL handle gives 0, a position that cannot be told -1.
VESKFS_API int32_t VESKFS_CALL veskfsTell(veskfsFileHandle* file) {
  IFile* f = FileOf(file);
  if (f == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<int32_t>(-1, [&] { return f->Tell(); });
}

VESKFS_API int32_t VESKFS_CALL veskfsSeek(veskfsFileHandle* file, int32_t offset, int32_t origin) {
  IFile* f = FileOf(file);
  if (f == nullptr) return Fail(ErrorCode::kBadArgument, -1);
  return Guarded<int32_t>(-1, [&] { return f->Seek(offset, origin); });
}

VESKFS_API int64_t VESKFS_CALL veskfsTell64(veskfsFileHandle* file) {
  return Guarded<int64_t>(-1, [&] { return FileTell64(FileOf(file)); });
}

VESKFS_API int32_t VESKFS_CALL veskfsSeek64(veskfsFileHandle* file, int64_t offset,
                                            int32_t origin) {
  return Guarded<int32_t>(-1, [&] { return FileSeek64(FileOf(file), offset, origin); });
}

VESKFS_API int64_t VESKFS_CALL veskfsSize(veskfsFileHandle* file) {
  return Guarded<int64_t>(-1, [&] { return FileSize(FileOf(file)); });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsError(veskfsFileHandle* file) {
  IFile* f = FileOf(file);
  if (f == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return f->AtEnd() != 0 ? 1 : 0; });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsResize(veskfsFileHandle* file, uint32_t size) {
  IFile* f = FileOf(file);
  if (f == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return f->Resize(size) ? 1 : 0; });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsFlush(veskfsFileHandle* file) {
  IFile* f = FileOf(file);
  if (f == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return f->Flush() ? 1 : 0; });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsSync(veskfsFileHandle* file) {
  IFile* f = FileOf(file);
  if (f == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return f->Sync() ? 1 : 0; });
}

VESKFS_API veskfsBool VESKFS_CALL veskfsTruncate(veskfsFileHandle* file, int64_t size) {
  IFile* f = FileOf(file);
  if (f == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return f->Truncate(size) ? 1 : 0; });
}

// The handle goes whatever the close reports (or throws): the host has no
// other way to release it. An enumeration handle has no file whose data could
// be checked.
VESKFS_API veskfsBool VESKFS_CALL veskfsCloseFileChecked(veskfsFileHandle* file) {
  if (file == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  const veskfsBool closed = Guarded<veskfsBool>(0, [&]() -> veskfsBool {
    if (file->file == nullptr) return Fail(ErrorCode::kBadArgument, 0);
    return file->file->Close() ? 1 : 0;
  });
  CloseHandle(file);  // also when the close threw
  return closed;
}

}  // extern "C"
