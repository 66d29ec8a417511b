// NativeReadFile: a file of the host file system opened for reading only,
// read from the OS's own file through a buffer of the library's.
//
// Reading is what hosts do most, and mostly in whole small files: there a C
// runtime stream costs an allocation for itself, one for its buffer, and a
// look at the file of its own, more than the system calls that do the work.
// Here a read that fills the caller's buffer goes straight to it, the buffer is
// made only for reads smaller than itself, and a regular file's position is
// kept here, so that a tell needs no system call and a seek none of its own. Seen
// from the caller it reads, seeks and ends as a stream opened "rb" does.
#ifndef VESKFS_FS_NATIVE_NATIVE_READ_FILE_H
#define VESKFS_FS_NATIVE_NATIVE_READ_FILE_H

#include <cstdint>
#include <memory>

#include "fs/file_system.h"
#include "os/os.h"

namespace veskfs {

class NativeReadFile final : public IFile {
 public:
  NativeReadFile() = default;
  NativeReadFile(const NativeReadFile&) = delete;
  NativeReadFile& operator=(const NativeReadFile&) = delete;
  ~NativeReadFile() override;

  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  int32_t Tell() override;
  int32_t Seek(int32_t offset, int32_t origin) override;
  int64_t Tell64() override;
  int32_t Seek64(int64_t offset, int32_t origin) override;
  int64_t Size() override;
  int32_t AtEnd() override;
  bool Resize(uint32_t size) override;
  bool Flush() override;
  bool Close() override;

  // Takes ownership of a file openRead opened, with the size it gave (-1: a
  // device or a pipe, read in turn, with only the OS's position); only
  // CreateFile calls it.
  void SetFile(platform::FileHandle file, int64_t size) {
    file_ = file;
    size_ = size;
  }
  bool HasFile() const { return file_ != platform::kNoFile; }

 private:
  // A file (measured or not) rather than a device or a pipe: the library keeps
  // its position and may seek.
  bool IsRegularFile() const { return size_ >= 0 || size_ == platform::kUnmeasured; }
  // Bytes read into the buffer and not yet handed out.
  uint32_t Buffered() const { return end_ - next_; }
  // One read of up to count bytes at the position: the bytes read, 0 at the
  // end, -1 on failure (the thread's last error set).
  int64_t ReadOnce(void* buffer, uint32_t count);
  // Refills the buffer from the position, making it first: as ReadOnce, or
  // kNoBuffer when it cannot be made.
  static constexpr int64_t kNoBuffer = -2;
  int64_t Refill();

  // How much a refill asks for; a read of at least as much goes straight to
  // the caller's buffer.
  uint32_t FillBytes();

  platform::FileHandle file_ = platform::kNoFile;
  int64_t size_ = -1;
  // Where the next read of the OS starts in a regular file; the position is
  // that, less what is buffered. A device's is the OS's own.
  int64_t offset_ = 0;
  int64_t osOffset_ = 0;  // the OS's position in a regular file
  std::unique_ptr<char[]> buffer_;
  uint32_t capacity_ = 0;  // the buffer's size, 0 until it is made
  uint32_t next_ = 0;
  uint32_t end_ = 0;
  bool atEnd_ = false;       // a read ran into the end; cleared by a seek
  bool seeked_ = false;      // reads are scattered from the first seek on
  bool readBefore_ = false;  // a read has been made
};

}  // namespace veskfs

#endif  // VESKFS_FS_NATIVE_NATIVE_READ_FILE_H
