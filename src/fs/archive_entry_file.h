// ArchiveEntryFile: what every archive entry open for reading does alike,
// whatever its format: a read-only file of a fixed size whose position may
// stand anywhere at or after the start (past the end too; reads there give
// nothing), with the end-of-file flag a file's stream has. Each backend
// reads at the position (Read) and lets go of what it holds when closed
// (Release).
#ifndef VESKFS_FS_ARCHIVE_ENTRY_FILE_H
#define VESKFS_FS_ARCHIVE_ENTRY_FILE_H

#include <cstdint>

#include "fs/file_system.h"

namespace veskfs {

class ArchiveEntryFile : public IFile {
 public:
  uint32_t Write(const void* buffer, uint32_t count) final;
  int32_t Tell() final;
  int32_t Seek(int32_t offset, int32_t origin) final;
  int64_t Tell64() final;
  int32_t Seek64(int64_t offset, int32_t origin) final;
  int64_t Size() final;
  int32_t AtEnd() final;
  bool Resize(uint32_t size) final;
  bool Flush() final;
  // Release, then every later call fails. False on a second call.
  bool Close() final;

  uint64_t Position() const { return position_; }
  void SetPosition(uint64_t position);
  // The position moved by offset from origin (SEEK_SET, SEEK_CUR, SEEK_END);
  // false, moving nothing, for another origin or a place before the start.
  bool SeekBy(int64_t offset, int32_t origin);

 protected:
  explicit ArchiveEntryFile(uint64_t size) : size_(size) {}

  bool Closed() const { return closed_; }
  // The bytes Read may give at the position, at most count; 0 at or past the
  // end, which sets the end-of-file flag.
  uint32_t Wanted(uint32_t count);
  // A read of wanted bytes (of count asked) is done.
  void Advance(uint32_t wanted, uint32_t count);

  const uint64_t size_;
  uint64_t position_ = 0;

 private:
  // Ends the decoder and lets go of the source; called once, by Close.
  virtual void Release() = 0;

  bool atEnd_ = false;  // a read asked for bytes past the end
  bool closed_ = false;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ARCHIVE_ENTRY_FILE_H
