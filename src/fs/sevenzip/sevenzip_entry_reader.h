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

#include "fs/file_system.h"
#include "fs/sevenzip/sevenzip_block_cache.h"
#include "fs/sevenzip/sevenzip_folder.h"
#include "fs/sevenzip/sevenzip_header.h"

namespace veskfs {

class SevenZipEntryReader final : public IFile {
 public:
  // A reader of the file with stream (kNoSevenZipStream for an empty file),
  // or null with *status saying why (kNotSupported for a folder's coders not
  // read). Throws std::bad_alloc.
  static std::unique_ptr<SevenZipEntryReader> Open(std::shared_ptr<SolidBlockCache> cache,
                                                   uint32_t stream, SevenZipStatus* status);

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
  SevenZipEntryReader(std::shared_ptr<SolidBlockCache> cache, uint32_t stream, uint64_t size)
      : cache_(std::move(cache)), stream_(stream), size_(size) {}
  bool Closed() const { return cache_ == nullptr; }
  // From the decoder of its own: count bytes at position_.
  SevenZipStatus ReadOwn(unsigned char* out, uint32_t count);
  void Fail(SevenZipStatus status);

  std::shared_ptr<SolidBlockCache> cache_;  // null once closed
  const uint32_t stream_;
  const uint64_t size_;
  uint64_t position_ = 0;
  bool atEnd_ = false;
  bool damaged_ = false;

  std::unique_ptr<FolderDecoder> own_;  // for a folder too large to cache
  uint64_t decoded_ = 0;                // bytes of this file own_ has produced
  uint32_t crc_ = 0;                    // over [0, decoded_)
};

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_ENTRY_READER_H
