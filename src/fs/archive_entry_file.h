// ArchiveEntryFile: one entry of an archive open for reading, as the formats'
// readers share it: a position in an entry of a known size, over the archive's
// byte source, which the reader holds (so it outlives the mount it came from).
// A seek only moves the position; each format's Read gets there.
#ifndef VESKFS_FS_ARCHIVE_ENTRY_FILE_H
#define VESKFS_FS_ARCHIVE_ENTRY_FILE_H

#include <cstdint>
#include <memory>

#include "fs/byte_source.h"
#include "fs/file_system.h"

namespace veskfs {

class ArchiveEntryFile : public IFile {
 public:
  ArchiveEntryFile(const ArchiveEntryFile&) = delete;
  ArchiveEntryFile& operator=(const ArchiveEntryFile&) = delete;

  uint32_t Write(const void* buffer, uint32_t count) final;
  int32_t Tell() final;
  int32_t Seek(int32_t offset, int32_t origin) final;
  int64_t Tell64() final;
  int32_t Seek64(int64_t offset, int32_t origin) final;
  int64_t Size() final;
  int32_t AtEnd() final;
  bool Resize(uint32_t size) final;
  bool Flush() final;
  // Lets go of the archive (closed with the last of its users) and of what
  // the format's reader holds (ReleaseState).
  bool Close() final;

  uint64_t Position() const { return position_; }
  // Any position at or after 0, past the end included (reads there give
  // nothing), as a file's stream allows.
  void SetPosition(uint64_t position);
  // The position moved by offset from origin (SEEK_SET, SEEK_CUR, SEEK_END);
  // false, moving nothing, for another origin or a place before the start.
  bool SeekBy(int64_t offset, int32_t origin);

 protected:
  ArchiveEntryFile(std::shared_ptr<const ByteSource> archive, uint64_t size)
      : archive_(std::move(archive)), size_(size) {}

  bool Closed() const { return archive_ == nullptr; }
  const ByteSource& archive() const { return *archive_; }
  const std::shared_ptr<const ByteSource>& archiveSource() const { return archive_; }
  uint64_t size() const { return size_; }
  // The bytes a read at the position may give, at most count; 0 at or past
  // the end, where the end is then met.
  uint32_t ReadableAt(uint32_t count);
  // After a read of count bytes asked for that gave got.
  void Advance(uint32_t got, uint32_t count);

 private:
  // What the format's reader lets go of as the file closes.
  virtual void ReleaseState() {}

  std::shared_ptr<const ByteSource> archive_;  // null once closed
  const uint64_t size_;
  uint64_t position_ = 0;
  bool atEnd_ = false;  // a read asked for bytes past the end
};

}  // namespace veskfs

#endif  // VESKFS_FS_ARCHIVE_ENTRY_FILE_H
