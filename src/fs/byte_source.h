// ByteSource: bytes an archive is read from, at offsets of the reader's own.
// One source is shared by an archive's index and every entry open in it
// (std::shared_ptr), so an entry stays readable after its mount is gone; each
// reader says where it reads, so threads may read one source at once.
//
// The sources: an OS file (OpenFileSource, fs/file_source.h), memory held by
// someone else (MemorySource), a range of another source (fs/slice_source.h),
// an open file read at offsets (fs/reader_source.h) and a host's stream stub
// (fs/stub_source.h).
#ifndef VESKFS_FS_BYTE_SOURCE_H
#define VESKFS_FS_BYTE_SOURCE_H

#include <cstdint>

#include "veskfs.h"

namespace veskfs {

class ByteSource {
 public:
  explicit ByteSource(uint64_t size) : size_(size) {}
  virtual ~ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // The number of bytes, fixed for the source's life.
  uint64_t size() const { return size_; }

  // Exactly count bytes at offset into buffer; false when they are not all
  // there or a read fails (what buffer then holds is unspecified).
  bool ReadExact(void* buffer, uint64_t count, uint64_t offset) const {
    if (offset > size_ || count > size_ - offset) return false;
    return count == 0 || ReadWithin(buffer, count, offset);
  }

 private:
  // ReadExact on a range that lies inside the source and is not empty.
  virtual bool ReadWithin(void* buffer, uint64_t count, uint64_t offset) const = 0;

  const uint64_t size_;
};

// Told, with the data and the context it was given, that memory is no longer
// read (the host's callback of veskFSMountMemory).
using MemoryReleaseFn = void(VESKFS_CALL*)(void* data, void* context);

// size bytes at data, read where they are: never copied, never freed. They
// must stay as they are for as long as the source or anything read from it
// (an index, an open entry) lives. With a release, the source calls it once,
// when it is destroyed: the last reader of the bytes is then gone.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, uint64_t size, MemoryReleaseFn release = nullptr,
               void* context = nullptr)
      : ByteSource(size),
        data_(static_cast<const unsigned char*>(data)),
        release_(release),
        context_(context) {}
  ~MemorySource() override;

  // The release is not called after all: for a source that was never handed
  // to anyone (a mount that failed), whose memory stays the host's.
  void LeaveToHost() { release_ = nullptr; }

 private:
  bool ReadWithin(void* buffer, uint64_t count, uint64_t offset) const override;

  const unsigned char* const data_;
  MemoryReleaseFn release_;
  void* const context_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_BYTE_SOURCE_H
