// Stream stubs: a file opened by vesk path, handed out as five callbacks and
// the file they take as their first argument.
#include <memory>
#include <string_view>

#include "api/export_guard.h"
#include "api/handles.h"
#include "mount/mount_table.h"

namespace veskfs {
namespace {

IFile* AsFile(void* file) {
  return static_cast<IFile*>(file);
}

// The callbacks are entered from the host as the exports are, behind the same
// guard.
uint32_t VESKFS_CALL StubRead(void* file, void* buffer, uint32_t count) {
  if (file == nullptr) return Fail(ErrorCode::kBadArgument, 0u);
  return Guarded<uint32_t>(0, [&] { return AsFile(file)->Read(buffer, count); });
}

uint32_t VESKFS_CALL StubWrite(void* file, const void* buffer, uint32_t count) {
  if (file == nullptr) return Fail(ErrorCode::kBadArgument, 0u);
  return Guarded<uint32_t>(0, [&] { return AsFile(file)->Write(buffer, count); });
}

int32_t VESKFS_CALL StubTell(void* file) {
  if (file == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<int32_t>(-1, [&] { return AsFile(file)->Tell(); });
}

int32_t VESKFS_CALL StubSeek(void* file, int32_t offset, int32_t origin) {
  if (file == nullptr) return Fail(ErrorCode::kBadArgument, -1);
  return Guarded<int32_t>(-1, [&] { return AsFile(file)->Seek(offset, origin); });
}

// The file's value as it comes, not reduced to 0 or 1.
int32_t VESKFS_CALL StubError(void* file) {
  if (file == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<int32_t>(0, [&] { return AsFile(file)->AtEnd(); });
}

// text already normalised and followed by a NUL, and so is the rest after its
// mount's prefix, which the mount opens as it is. The lookup and the open hold
// the table's lock shared: the mount cannot go while its root opens the file,
// and the file needs nothing of it afterwards.
// open(backend, rest) opens the file in the mount's backend.
template <typename Open>
StreamStub* OpenStub(std::string_view text, Open&& open) {
  const VeskPathLookup lookup(text);
  if (lookup.entry() == nullptr) return nullptr;
  // "app:" names the mount's directory itself.
  if (lookup.rest().empty()) return Fail<StreamStub*>(ErrorCode::kIsADirectory, nullptr);
  // The record comes first: once the file is open (made or emptied, in the
  // writing modes) nothing may fail any more.
  auto stub = std::make_unique<StreamStub>(
      StreamStub{StubRead, StubWrite, StubTell, StubSeek, StubError, nullptr});
  stub->file = open(*lookup.entry()->backend, lookup.rest().data());
  if (stub->file == nullptr) return nullptr;
  return stub.release();
}

}  // namespace

void GiveBackStub(StreamStub* stub) {
  if (stub->read == StubRead) {
    delete AsFile(stub->file);
    delete stub;
  } else if (stub->write != nullptr) {
    stub->write(stub->file, nullptr, 0);
  }
}

}  // namespace veskfs

using namespace veskfs;

extern "C" {

VESKFS_API StreamStub* VESKFS_CALL veskFSCreateStub(const char* veskPath, int32_t mode) {
  if (!HasText(veskPath)) return Fail<StreamStub*>(ErrorCode::kBadArgument, nullptr);
  return Guarded<StreamStub*>(nullptr, [&] {
    const NormalizedText text(veskPath);
    return OpenStub(text.view(), [mode](OverlayFileSystem& backend, const char* rest) {
      return backend.CreateFile(rest, mode);
    });
  });
}

VESKFS_API StreamStub* VESKFS_CALL veskFSOpenStub(const char* veskPath, uint32_t flags) {
  OpenMode mode;
  if (!HasText(veskPath) || !OpenModeOfFlags(flags, &mode))
    return Fail<StreamStub*>(ErrorCode::kBadArgument, nullptr);
  return Guarded<StreamStub*>(nullptr, [&] {
    const NormalizedText text(veskPath);
    return OpenStub(text.view(), [&mode](OverlayFileSystem& backend, const char* rest) {
      return backend.OpenFile(rest, mode);
    });
  });
}

VESKFS_API int64_t VESKFS_CALL veskFSStubTell64(StreamStub* stub) {
  return Guarded<int64_t>(
      -1, [&] { return FileTell64(stub == nullptr ? nullptr : AsFile(stub->file)); });
}

VESKFS_API int32_t VESKFS_CALL veskFSStubSeek64(StreamStub* stub, int64_t offset, int32_t origin) {
  return Guarded<int32_t>(-1, [&] {
    return FileSeek64(stub == nullptr ? nullptr : AsFile(stub->file), offset, origin);
  });
}

VESKFS_API int64_t VESKFS_CALL veskFSStubSize(StreamStub* stub) {
  return Guarded<int64_t>(-1,
                          [&] { return FileSize(stub == nullptr ? nullptr : AsFile(stub->file)); });
}

VESKFS_API void VESKFS_CALL veskFSDeleteStub(StreamStub* stub) {
  GuardedVoid([&] {
    if (stub == nullptr) return;
    delete AsFile(stub->file);
    delete stub;
  });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSFlushStub(StreamStub* stub) {
  if (stub == nullptr || stub->file == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return AsFile(stub->file)->Flush() ? 1 : 0; });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSSyncStub(StreamStub* stub) {
  if (stub == nullptr || stub->file == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return AsFile(stub->file)->Sync() ? 1 : 0; });
}

VESKFS_API veskfsBool VESKFS_CALL veskFSTruncateStub(StreamStub* stub, int64_t size) {
  if (stub == nullptr || stub->file == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  return Guarded<veskfsBool>(0, [&] { return AsFile(stub->file)->Truncate(size) ? 1 : 0; });
}

// The stub goes whatever the close reports, or throws.
VESKFS_API veskfsBool VESKFS_CALL veskFSDeleteStubChecked(StreamStub* stub) {
  if (stub == nullptr) return Fail(ErrorCode::kBadArgument, 0);
  IFile* file = AsFile(stub->file);
  const veskfsBool closed = Guarded<veskfsBool>(0, [&]() -> veskfsBool {
    if (file == nullptr) return Fail(ErrorCode::kBadArgument, 0);
    return file->Close() ? 1 : 0;
  });
  delete file;
  delete stub;
  return closed;
}

}  // extern "C"
