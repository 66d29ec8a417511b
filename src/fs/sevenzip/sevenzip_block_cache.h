// SolidBlockCache: the decoded bytes of the folders (solid blocks) of one 7z
// archive read lately, shared by its file system and every entry open in it,
// so that the files of a solid block read in any order cost one decode of the
// block, not one up to each file.
//
// Bounds: a folder is cached only when its output is at most
// kMaxCachedFolderBytes (a larger one is read by each entry through a decoder
// of its own, from the folder's start); the cache holds at most
// kMaxSolidCacheBytes of decoded bytes, in 1 MiB pieces, and lets go of the
// folder used least lately to make room. A folder is decoded as far as a read
// needs, and its decoder kept to go on from there. One lock guards it: reads
// of one archive from several threads take turns.
#ifndef VESKFS_FS_SEVENZIP_SEVENZIP_BLOCK_CACHE_H
#define VESKFS_FS_SEVENZIP_SEVENZIP_BLOCK_CACHE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "fs/byte_source.h"
#include "fs/sevenzip/sevenzip_folder.h"
#include "fs/sevenzip/sevenzip_header.h"

namespace veskfs {

constexpr uint64_t kMaxCachedFolderBytes = uint64_t{64} << 20;
constexpr uint64_t kMaxSolidCacheBytes = uint64_t{64} << 20;

class SolidBlockCache {
 public:
  SolidBlockCache(std::shared_ptr<const ByteSource> source,
                  std::shared_ptr<const SevenZipArchive> archive);
  ~SolidBlockCache();

  static bool Caches(const SevenZipFolder& folder) {
    return folder.unpackSize <= kMaxCachedFolderBytes;
  }

  // count bytes at offset of the data of stream (offset + count within it)
  // into out. The folder is decoded up to the stream's end first, and the
  // stream's CRC checked then: a stream whose bytes do not match gives
  // kCorrupt, now and at every later read. Throws std::bad_alloc.
  SevenZipStatus Read(uint32_t stream, uint64_t offset, unsigned char* out, size_t count);

  // Decoded bytes held now.
  uint64_t HeldBytes();

  const std::shared_ptr<const ByteSource>& source() const { return source_; }
  const SevenZipArchive& archive() const { return *archive_; }

 private:
  struct Block;
  SevenZipStatus DecodeTo(uint32_t folder, Block& block, uint64_t end);
  void MakeRoom(uint32_t keep);

  const std::shared_ptr<const ByteSource> source_;
  const std::shared_ptr<const SevenZipArchive> archive_;
  std::mutex lock_;
  std::vector<std::unique_ptr<Block>> blocks_;  // by folder; null when not held
  std::vector<uint8_t> checked_;                // by stream: 0 not yet, 1 matches, 2 does not
  uint64_t held_ = 0;
  uint64_t clock_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_BLOCK_CACHE_H
