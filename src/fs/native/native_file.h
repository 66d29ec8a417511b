// NativeFile: a file of the host file system, open as a C runtime stream. Each
// operation is one call on the stream in the common case; nothing is buffered
// here. What is kept is what the runtime does not keep reliably on every OS:
// the directions the file was opened for, the direction of the last operation,
// and whether a write has failed.
#ifndef VESKFS_FS_NATIVE_NATIVE_FILE_H
#define VESKFS_FS_NATIVE_NATIVE_FILE_H

#include <cstdio>

#include "core/error.h"
#include "core/open_mode.h"
#include "fs/file_system.h"

namespace veskfs {

class NativeFile final : public IFile {
 public:
  // What the stream was opened for.
  using Access = OpenAccess;

  // appends: every write goes to the end ("ab", "ab+").
  NativeFile(Access access, bool appends) : access_(access), appends_(appends) {}
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;
  ~NativeFile() override;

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

  // Takes ownership of an open stream; only CreateFile calls it.
  void SetStream(std::FILE* stream) { stream_ = stream; }
  bool HasStream() const { return stream_ != nullptr; }

 private:
  enum class Direction { kNone, kRead, kWrite };

  // Makes the seek that C asks for between a write and a read that follows it
  // (or the reverse); nothing when the direction stays. False when the seek
  // failed: the operation is not made.
  bool SwitchDirection(Direction next);
  // Seek and Seek64.
  int32_t SeekTo(int64_t offset, int32_t origin);
  // Tell and Tell64.
  int64_t Position();
  // A write that the runtime could not finish, for reason: the data is lost.
  // Sets the thread's last error to the reason and keeps it for later reports.
  void WriteFailed(ErrorCode reason);
  // An operation that writes out the buffer first (a seek, a size) failed.
  // When the last operation was a write and the stream reports an error, it
  // was the writing out that failed.
  void WriteOutMayHaveFailed();
  // false, with the thread's last error set to the reason a write failed.
  bool ReportWriteFailure() const;

  std::FILE* stream_ = nullptr;
  Access access_;
  bool appends_;
  Direction last_ = Direction::kNone;
  bool writeBlocked_ = false;  // Write refuses until a successful Seek
  bool writeFailed_ = false;   // Flush and Close report false from now on
  ErrorCode writeError_ = ErrorCode::kIo;
};

}  // namespace veskfs

#endif  // VESKFS_FS_NATIVE_NATIVE_FILE_H
