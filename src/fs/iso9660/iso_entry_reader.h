// IsoEntryReader: one file of an image, open for reading. Its bytes are
// stored as they are, in one extent or (a file in parts) several one after
// the other, and read straight from the image's byte source. Each reader has
// its own position and shares only the byte source, so it outlives the mount
// it came from.
#ifndef VESKFS_FS_ISO9660_ISO_ENTRY_READER_H
#define VESKFS_FS_ISO9660_ISO_ENTRY_READER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "fs/byte_source.h"
#include "fs/file_system.h"
#include "fs/iso9660/iso_index.h"

namespace veskfs {

class IsoEntryReader final : public IFile {
 public:
  // A reader of a file of index. Its extents were checked against the
  // image's size when the index was built.
  IsoEntryReader(std::shared_ptr<const ByteSource> image, const IsoIndex& index,
                 const IsoEntry& entry);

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

 private:
  bool Closed() const { return image_ == nullptr; }

  std::shared_ptr<const ByteSource> image_;  // null once closed
  const std::vector<IsoExtent> extents_;
  const uint64_t size_;
  uint64_t position_ = 0;
  bool atEnd_ = false;  // a read asked for bytes past the end
};

}  // namespace veskfs

#endif  // VESKFS_FS_ISO9660_ISO_ENTRY_READER_H
