// A range of another byte source, read where it lies: a stored entry of an
// archive as the source of an archive inside it.
#ifndef VESKFS_FS_SLICE_SOURCE_H
#define VESKFS_FS_SLICE_SOURCE_H

#include <memory>

#include "fs/byte_source.h"

namespace veskfs {

class SliceSource final : public ByteSource {
 public:
  // size bytes of base from offset; the range lies inside base (the caller
  // checked it). base lives as long as the slice.
  SliceSource(std::shared_ptr<const ByteSource> base, uint64_t offset, uint64_t size)
      : ByteSource(size), base_(std::move(base)), offset_(offset) {}

 private:
  bool ReadWithin(void* buffer, uint64_t count, uint64_t offset) const override {
    return base_->ReadExact(buffer, count, offset_ + offset);
  }

  const std::shared_ptr<const ByteSource> base_;
  const uint64_t offset_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_SLICE_SOURCE_H
