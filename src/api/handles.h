// The records behind the opaque handles, and the internal steps that the
// handle functions share.
#ifndef VESKFS_API_HANDLES_H
#define VESKFS_API_HANDLES_H

#include <memory>

#include "core/text.h"
#include "fs/file_system.h"
#include "fs/native/native_file_system.h"
#include "veskfs.h"

// A directory handle: owns the host's file system rooted at its directory.
// Held as what it is, so the existence tests call it without a virtual call.
struct veskfsDirHandle {
  veskfs::NativeFileSystem* fs = nullptr;
  veskfs::PathString path;  // as opened, slashes normalised
};

// File and enumeration handles are one record; exactly one of file and
// enumerator is set. dir is owned only when the handle made it itself.
struct veskfsHandle {
  veskfsDirHandle* dir = nullptr;
  veskfs::IFile* file = nullptr;
  veskfs::IFileEnum* enumerator = nullptr;
  bool ownsDir = false;
};

namespace veskfs {

// Destroys the file system, then the record; null is ignored.
void CloseDirHandle(veskfsDirHandle* dir);

struct DirHandleCloser {
  void operator()(veskfsDirHandle* dir) const { CloseDirHandle(dir); }
};
using DirHandlePtr = std::unique_ptr<veskfsDirHandle, DirHandleCloser>;

// A new directory handle on normalised path text, or null unless it names an
// existing directory.
DirHandlePtr OpenDirHandle(PathString path);

// Splits a full path into a directory part (ending in the separator chosen) and
// a name part. An existing entry splits after its last '/', anything else after
// its last ':'. False, writing neither output, when there is no such separator.
bool SplitPath(const char* path, PathString& directory, PathString& name);

// The two ways into a directory handle's file system: each hands path on with
// its slashes normalised and calls one operation. BackendCreateFile refuses an
// empty path; BackendCreateEnum takes it as the directory itself (path is
// never null there: the exports test it).
IFile* BackendCreateFile(IFileSystem* backend, const char* path, int32_t mode);
IFileEnum* BackendCreateEnum(IFileSystem& backend, const char* path);
// As BackendCreateFile, in a mode decoded from open flags.
IFile* BackendOpenFile(IFileSystem* backend, const char* path, const OpenMode& mode);

// The mode the open flags of veskfsOpenFile, veskfsOpenFileIndir and
// veskFSOpenStub ask for; false for a combination that is refused as a bad
// argument (core/open_mode.h says which).
bool OpenModeOfFlags(uint32_t flags, OpenMode* mode);

// The 64-bit position functions, shared by file handles and stream stubs; a
// null file fails them as a bad argument.
int64_t FileTell64(IFile* file);
int32_t FileSeek64(IFile* file, int64_t offset, int32_t origin);
int64_t FileSize(IFile* file);

// Hands back a stub veskFSMountStub took over, once nothing reads through it:
// one of the library's own (veskFSCreateStub) is deleted as veskFSDeleteStub
// deletes it; a host's own is told by a call of its write callback with a
// null buffer and a count of 0 (when it has one).
void GiveBackStub(StreamStub* stub);

}  // namespace veskfs

#endif  // VESKFS_API_HANDLES_H
