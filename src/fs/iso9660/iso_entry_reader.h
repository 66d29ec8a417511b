// IsoEntryReader: one file of an image, open for reading. Its bytes are
// stored as they are, in one extent or (a file in parts) several one after
// the other, and read straight from the image's byte source. Each reader has
// its own position (fs/archive_entry_file.h) and shares only the byte
// source, so it outlives the mount it came from.
#ifndef VESKFS_FS_ISO9660_ISO_ENTRY_READER_H
#define VESKFS_FS_ISO9660_ISO_ENTRY_READER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "fs/archive_entry_file.h"
#include "fs/byte_source.h"
#include "fs/iso9660/iso_index.h"

namespace veskfs {

class IsoEntryReader final : public ArchiveEntryFile {
 public:
  // A reader of a file of index. Its extents were checked against the
  // image's size when the index was built.
  IsoEntryReader(std::shared_ptr<const ByteSource> image, const IsoIndex& index,
                 const IsoEntry& entry);

  uint32_t Read(void* buffer, uint32_t count) override;
  // A file in one extent, as a range of the image's source: an archive
  // inside reads it in place. Null for a file in parts.
  std::shared_ptr<const ByteSource> StoredBytes() override;

 private:
  const std::vector<IsoExtent> extents_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ISO9660_ISO_ENTRY_READER_H
