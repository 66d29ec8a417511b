// The three backend interfaces: a directory tree, an open file, a directory
// enumerator. The handle functions and the mount table hold only these.
//
// Each object belongs to whoever received it and is ended by deleting it
// through its interface. No object refers to the one that made it, so files and
// enumerators outlive their file system. Paths are NUL-terminated UTF-8 with '/'
// separators, relative to the file system's directory, never null; CreateFile
// is never given an empty one.
//
// The operations of IFileSystem, and those of IFileEnum but IsDirectory, may
// throw std::bad_alloc: every export that calls them runs them behind its guard
// (api/export_guard.h), which turns it into the failure value. IFile's
// operations, IFileEnum::IsDirectory and every destructor are called by
// exports without a guard and throw nothing: one that cannot allocate fails
// with the reason "out of memory".
//
// An operation that fails for a reason of its own (a missing file, a mode it
// does not know, a device error) sets the thread's last error (core/error.h)
// before it returns its failure value; an operation that succeeds leaves it
// alone.
#ifndef VESKFS_FS_FILE_SYSTEM_H
#define VESKFS_FS_FILE_SYSTEM_H

#include <cstdint>
#include <memory>

#include "core/error.h"
#include "core/file_info.h"
#include "core/open_mode.h"
#include "fs/byte_source.h"
#include "os/os.h"

namespace veskfs {

// A file opened for reading only writes nothing and one opened for writing
// only reads nothing (0). Once a write has failed, or come up short, Write
// returns 0 until a successful Seek or Truncate; Flush, Sync and Close report
// the failure for the rest of the file's life.
class IFile {
 public:
  // Closes the file if Close has not.
  virtual ~IFile() = default;
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  virtual int32_t Tell() = 0;
  virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
  // The full position, -1 on failure.
  virtual int64_t Tell64() = 0;
  // As Seek with a 64-bit offset: 0 on success; on failure non-zero, the
  // position unchanged.
  virtual int32_t Seek64(int64_t offset, int32_t origin) = 0;
  // The length a reader of this file would see now, bytes written through it
  // included; the position and the end-of-file state stay as they are. -1 on
  // failure.
  virtual int64_t Size() = 0;
  // Non-zero once a read has met the end of the file.
  virtual int32_t AtEnd() = 0;
  virtual bool Resize(uint32_t size) = 0;
  // Hands what is buffered to the OS and makes the file durable there; false,
  // the reason set, when a write failed or the OS could not. A file that
  // holds nothing written (an archive entry) fails as read-only.
  virtual bool Sync() { return Fail(ErrorCode::kReadOnlyFileSystem, false); }
  // Sets the file's length to size, cut or grown with zeros, the position
  // kept; clears the refusal of writes after a failed one, as a Seek does.
  // False, the reason set, on a file not opened for writing (bad argument),
  // or one that cannot change (an archive entry: read-only).
  virtual bool Truncate(int64_t size) {
    (void)size;
    return Fail(ErrorCode::kReadOnlyFileSystem, false);
  }
  // Hands what is buffered to the OS. True when every byte written so far has
  // reached it without error.
  virtual bool Flush() = 0;
  // Closes the file; every later call fails. True when every byte written has
  // reached the OS and the close succeeded. False on a second call.
  virtual bool Close() = 0;
  // The file's whole content as a source read where it lies (a stored entry
  // of an archive: a range of the archive's source), or null when its bytes
  // are made as they are read or the file is not open. An archive inside an
  // archive is read through it in place. May throw std::bad_alloc.
  virtual std::shared_ptr<const ByteSource> StoredBytes() { return nullptr; }
};

class IFileEnum {
 public:
  virtual ~IFileEnum() = default;
  virtual bool MoveNext() = 0;
  virtual void Reset() = 0;
  // On true, *name holds a new[] array owned by the caller.
  virtual bool GetName(char** name) = 0;
  virtual bool GetFullName(char** name) = 0;
  virtual bool IsDirectory() = 0;
  // Fills *info for the current entry; false outside an entry or when it cannot
  // be had, *info then untouched.
  virtual bool GetInfo(FileInfo* info) = 0;
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  // mode is one of the open modes of the handle functions (0-5, or 8 and above
  // by its low three bits); a negative mode opens nothing and makes nothing.
  virtual IFile* CreateFile(const char* path, int32_t mode) = 0;
  // The file at path (not empty) opened as mode asks (decoded from a classic
  // mode number or from open flags, core/open_mode.h). A file system that
  // makes and changes nothing opens for reading only what CreateFile opens in
  // mode 0, and refuses every writing mode as a read-only file system.
  virtual IFile* OpenFile(const char* path, const OpenMode& mode) {
    if (mode.writes()) return Fail<IFile*>(ErrorCode::kReadOnlyFileSystem, nullptr);
    return CreateFile(path, 0);
  }
  // The listing of the directory path names (a trailing '/', or "" for the
  // file system's own), or of the names starting with what follows its last
  // '/'.
  virtual IFileEnum* CreateEnum(const char* path) = 0;
  // Whether path names a file, or a directory. exists is a one-byte bool (0 or
  // 1), written only when the result is true.
  virtual bool IsFileExist(const char* path, uint8_t* exists) = 0;
  virtual bool IsDirectoryExist(const char* path, uint8_t* exists) = 0;
  // Fills *info for the entry at path ("" is the file system's own directory).
  // A missing entry is an answer: type kMissing, and true. False, *info
  // untouched, when the question cannot be answered (access refused, a name
  // that cannot be converted).
  virtual bool Stat(const char* path, FileInfo* info) = 0;

  // What path names, as the two existence tests tell it: kFile for anything
  // IsFileExist finds (kOther included), kDirectory for what IsDirectoryExist
  // finds, else kMissing (a test that cannot answer counts as no). A file
  // system that learns both from one question of the OS answers it once.
  virtual FileType EntryType(const char* path) {
    uint8_t exists = 0;
    if (IsFileExist(path, &exists) && exists) return FileType::kFile;
    exists = 0;
    if (IsDirectoryExist(path, &exists) && exists) return FileType::kDirectory;
    return FileType::kMissing;
  }

  // For what remembers a directory's listing (mount/case_listings.h): the
  // stamp of the directory path names (a trailing '/', or "" for the file
  // system's own), and its complete listing with the stamp it had before it
  // was read (platform::Syscalls::listDirectory). False where the file system
  // cannot give them, or not for this path: nothing is remembered then.
  virtual bool StampDirectory(const char* path, platform::DirectoryStamp* stamp) {
    (void)path, (void)stamp;
    return false;
  }
  virtual bool ListDirectory(const char* path, platform::DirectoryStamp* stamp,
                             platform::ListedNameVisitor visit, void* context) {
    (void)path, (void)stamp, (void)visit, (void)context;
    return false;
  }
};

}  // namespace veskfs

#endif  // VESKFS_FS_FILE_SYSTEM_H
