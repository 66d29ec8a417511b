// NativeFile: a file of the host file system in any open mode, read and
// written through a buffer of the library's own over the OS's file (the
// platform table's openFile, readNext, writeNext, seekFile, fileSize,
// closeFile), so that every build keeps positions, the end of the file and
// buffering by the same rules.
//
// - The position is kept here. A regular file's tells and most seeks ask the
//   OS nothing; the OS's position is moved at the read or write that needs it.
// - One buffer, made at the first read or write that wants it, holds either
//   bytes read ahead or bytes written and not yet handed to the OS, never both.
//   A read or write of at least the buffer's size (a read of 64 KiB or more
//   whatever the size) goes straight to the OS.
//   The buffer starts at 4 KiB and grows while a file is read or written in
//   turn (no seek between), up to kMaxBuffer; a seek starts it over.
// - Right after opening the position is 0 in every mode, the appending ones
//   included (a file opened in mode 5 reads from its start). In the appending
//   modes every write goes to the OS's end of the file, and after it the
//   position is where that write ended.
// - The end of the file is kept as a stream keeps it: set when a read meets
//   it, cleared by a seek (or by a write, which needs a seek in C); while it is
//   set no read is tried.
// - Once a write has failed, Write returns 0 until a successful Seek or
//   Truncate, and Flush, Sync and Close report the failure for the rest of
//   the file's life.
#ifndef VESKFS_FS_NATIVE_NATIVE_FILE_H
#define VESKFS_FS_NATIVE_NATIVE_FILE_H

#include <cstdint>
#include <memory>

#include "core/error.h"
#include "core/open_mode.h"
#include "fs/file_system.h"
#include "os/os.h"

namespace veskfs {

class NativeFile final : public IFile {
 public:
  // The most buffer an open file ever holds.
  static constexpr uint32_t kMaxBuffer = 256 * 1024;

  // appends: every write goes to the end (modes 2 and 5).
  NativeFile(OpenAccess access, bool appends) : access_(access), appends_(appends) {}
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
  bool Sync() override;
  bool Truncate(int64_t size) override;

  // Takes ownership of a file opened in the file's mode (however it was
  // opened), with the size openFile gave: a length, platform::kUnmeasured, or
  // -1 for a device or a pipe, which has only the OS's position.
  void SetFile(platform::FileHandle file, int64_t size);
  bool HasFile() const { return file_ != platform::kNoFile; }

 private:
  // A file (measured or not) rather than a device or a pipe: the library keeps
  // its position and may seek.
  bool IsRegularFile() const { return size_ >= 0 || size_ == platform::kUnmeasured; }
  // Bytes read ahead into the buffer and not yet handed out.
  uint32_t ReadAhead() const { return end_ - next_; }
  // The file's length as the OS has it now; -1 on failure (the reason set).
  int64_t OsSize();
  // The position, asked of the OS first where an appending write left it.
  bool KnownPosition(int64_t* position);
  // Moves the OS's position of a regular file to the library's, when apart.
  ErrorCode PlaceOs();

  // What the buffer is wanted at for the next refill or the next writes.
  uint32_t ReadFill() const;
  uint32_t WriteFill() const;
  // Makes the buffer at least bytes large (only while it holds nothing);
  // false when it cannot be made and there is none.
  bool Reserve(uint32_t bytes);

  // One read of up to count bytes at the position: the bytes read, 0 at the
  // end, -1 on failure (the thread's last error set).
  int64_t ReadOnce(void* buffer, uint32_t count);
  // Refills the buffer: as ReadOnce, or kNoBuffer when none can be made.
  static constexpr int64_t kNoBuffer = -2;
  int64_t Refill();
  // Writes count bytes at the position (at the end when appending), moving
  // it: the bytes written; a failure is recorded (WriteFailed).
  uint32_t WriteOut(const void* buffer, uint32_t count);
  // Hands the written bytes still in the buffer to the OS; false, recorded,
  // when it failed (what could not be written is dropped).
  bool FlushPending();
  // Before a read: writes out what is pending. Before a write: drops what was
  // read ahead (the position stays) and clears the end of the file, as the
  // seek that C asks for between the two would. False when writing out failed.
  bool StartReading();
  void StartWriting();

  // A write that the OS refused, for reason: the data is lost. Sets the
  // thread's last error to the reason and keeps it for later reports.
  void WriteFailed(ErrorCode reason);
  // false, with the thread's last error set to the reason a write failed.
  bool ReportWriteFailure() const;
  // Seek and Seek64.
  int32_t SeekTo(int64_t offset, int32_t origin);

  platform::FileHandle file_ = platform::kNoFile;
  OpenAccess access_;
  bool appends_;
  int64_t size_ = -1;  // as openFile gave it: whether the file is a regular one
  // The position of a regular file; a device's is the OS's own.
  int64_t position_ = 0;
  bool positionAtOs_ = false;  // an appending write left the position where the OS's is
  int64_t osPosition_ = -1;    // the OS's position of a regular file; -1 unknown
  std::unique_ptr<char[]> buffer_;
  uint32_t capacity_ = 0;  // the buffer's size, 0 until it is made
  uint32_t next_ = 0;      // read ahead: bytes [next_, end_) of the buffer
  uint32_t end_ = 0;
  uint32_t pending_ = 0;  // written: bytes [0, pending_) of the buffer
  // Bytes read or written since the open or the last seek: the buffer grows
  // with them.
  int64_t inTurn_ = 0;
  bool readBefore_ = false;    // a read has been made since the open or the last seek
  bool lastReadFull_ = false;  // the OS's last read gave all that was asked
  bool atEnd_ = false;         // a read ran into the end; cleared by a seek
  bool wroteLast_ = false;     // a write came last (no read, seek or flush since)
  bool writeBlocked_ = false;  // Write refuses until a successful Seek
  bool writeFailed_ = false;   // Flush and Close report false from now on
  ErrorCode writeError_ = ErrorCode::kIo;
};

}  // namespace veskfs

#endif  // VESKFS_FS_NATIVE_NATIVE_FILE_H
