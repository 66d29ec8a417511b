// The three backend interfaces: a directory tree, an open file, a directory
// enumerator. The handle functions and the mount table hold only these.
//
// Each object belongs to whoever received it and is ended by deleting it
// through its interface. No object refers to the one that made it, so files and
// enumerators outlive their file system. Paths are NUL-terminated UTF-8 with '/'
// separators, relative to the file system's directory, never null; CreateFile
// is never given an empty one. An allocation failure propagates as
// std::bad_alloc; the exported functions turn it into their failure value.
#ifndef VESKFS_BACKEND_INTERFACES_H
#define VESKFS_BACKEND_INTERFACES_H

#include <cstdint>

namespace veskfs {

class IFile {
 public:
  virtual ~IFile() = default;
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  virtual int32_t Tell() = 0;
  virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
  // Non-zero once a read has met the end of the file.
  virtual int32_t Error() = 0;
  virtual bool Resize(uint32_t size) = 0;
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
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  virtual IFile* CreateFile(const char* path, int32_t mode) = 0;
  virtual IFileEnum* CreateEnum(const char* path) = 0;
  // exists is a one-byte bool (0 or 1), written only when the result is true.
  virtual bool IsFileExist(const char* path, uint8_t* exists) = 0;
  virtual bool DeleteDirectory(const char* path) = 0;
  virtual bool IsDirectoryExist(const char* path, uint8_t* exists) = 0;
  virtual bool DeleteFile(const char* path) = 0;
  virtual bool RenameFile(const char* from, const char* to) = 0;
  virtual bool CopyFile(const char* from, const char* to, uint32_t flag) = 0;
  virtual bool MoveFile(const char* from, const char* to, uint32_t flag) = 0;
  virtual bool BeginTrans() = 0;
  virtual bool CommitTrans() = 0;
};

}  // namespace veskfs

#endif  // VESKFS_BACKEND_INTERFACES_H
