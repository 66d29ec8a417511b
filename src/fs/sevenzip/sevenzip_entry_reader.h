// SevenZipEntryReader: one file of a 7z archive, open for reading. A file of
// a folder the solid-block cache holds (fs/sevenzip/sevenzip_block_cache.h)
// is copied out of it, its CRC checked before its first byte is given; a
// file of a larger folder is decoded by a decoder of its own, forward from
// the folder's start (a seek back starts it again), its CRC summed as its
// bytes are first produced and checked when they cover the file. A mismatch,
// like data that does not decode, makes every read from then on give
// nothing. It shares only the cache (and through it the source), so it
// outlives its mount.
#ifndef VESKFS_FS_SEVENZIP_SEVENZIP_ENTRY_READER_H
#define VESKFS_FS_SEVENZIP_SEVENZIP_ENTRY_READER_H

#include <cstdint>
#include <memory>

#include "fs/archive_entry_file.h"
#include "fs/sevenzip/sevenzip_block_cache.h"
#include "fs/sevenzip/sevenzip_folder.h"
#include "fs/sevenzip/sevenzip_header.h"

namespace veskfs {

class SevenZipEntryReader final : public ArchiveEntryFile {
 public:
  // A reader of the file with stream (kNoSevenZipStream for an empty file),
  // or null with *status saying why (kNotSupported for a folder's coders not
  // read). Throws std::bad_alloc.
  static std::unique_ptr<SevenZipEntryReader> Open(std::shared_ptr<SolidBlockCache> cache,
                                                   uint32_t stream, SevenZipStatus* status);

  uint32_t Read(void* buffer, uint32_t count) override;

 private:
  SevenZipEntryReader(std::shared_ptr<SolidBlockCache> cache, uint32_t stream, uint64_t size)
      : ArchiveEntryFile(cache->source(), size), cache_(std::move(cache)), stream_(stream) {}
  void ReleaseState() override;
  // From the decoder of its own: count bytes at the position.
  SevenZipStatus ReadOwn(unsigned char* out, uint32_t count);
  void Fail(SevenZipStatus status);

  std::shared_ptr<SolidBlockCache> cache_;  // null once closed
  const uint32_t stream_;
  bool damaged_ = false;

  std::unique_ptr<FolderDecoder> own_;  // for a folder too large to cache
  uint64_t decoded_ = 0;                // bytes of this file own_ has produced
  uint32_t crc_ = 0;                    // over [0, decoded_)
};

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_ENTRY_READER_H
