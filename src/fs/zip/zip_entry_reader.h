// ZipEntryReader: one entry of an archive, open for reading. Stored entries
// are read from the archive's byte source (small reads through a buffer, as a
// plain file's are: 4 KiB, or 64 KiB for reads in turn); deflated ones
// through zlib's inflate; LZMA ones (method 14) through the LZMA decoder,
// forward only (a seek back decodes again from the start). Each reader has its own position and
// decoder and shares only the byte source, so it outlives the mount it came from.
//
// A seek only moves the position; the next read gets there, in a deflated
// entry by decoding forward, or, when the position is behind the decoder, from
// the nearest checkpoint before it or the start. Checkpoints (copies of the
// decoder, its window included, about 39 KiB each) are kept from the first
// seek back on, one a stretch of at least 1 MiB, at most 32 to a reader; and
// so are blocks of 64 KiB of decoded output, the least recently used
// replaced, from which every read is then served: a seek back into a kept
// block decodes nothing. Checkpoints and blocks share 1.75 MiB: 16 blocks
// beside few checkpoints, 8 beside 32. A first read after a seek forward
// keeps them too; and the blocks between where the decoder starts and the
// one a read wants are decoded into blocks when they fit. A reader
// holds at most about 1.9 MiB (with its decoder and input); one that only
// reads forward keeps none of it.
//
// The CRC-32 is summed over the bytes from the start as they are first
// produced, and judged by the read that hands out the entry's last byte (in
// a stored entry, once the reads have handed out every byte from the start):
// a mismatch, like data that does not decode, makes the reader damaged, and
// every read from then on gives nothing.
#ifndef VESKFS_FS_ZIP_ZIP_ENTRY_READER_H
#define VESKFS_FS_ZIP_ZIP_ENTRY_READER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "fs/archive_entry_file.h"
#include "fs/archive_status.h"
#include "fs/byte_source.h"
#include "fs/lzma_decoder.h"
#include "fs/zip/zip_index.h"
#include "fs/zip/zip_inflater.h"

namespace veskfs {

class ZipEntryReader final : public ArchiveEntryFile {
 public:
  // A reader of entry (a file of the archive's index), or null with *status
  // saying why: kNotSupported for encryption, a method other than stored,
  // deflated and LZMA, or LZMA properties not taken, kCorrupt when the index found it damaged
  // (ZipEntry::kDamaged) or its local header or its data lie outside the file, kIoError when the
  // header cannot be read.
  static std::unique_ptr<ZipEntryReader> Open(std::shared_ptr<const ByteSource> archive,
                                              const ZipEntry& entry, ZipStatus* status);

  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;
  ~ZipEntryReader() override;

  uint32_t Read(void* buffer, uint32_t count) override;
  // A stored entry's data, a range of the archive's source; null for a
  // deflated or LZMA one. Its CRC-32 is then not checked: an archive read in place
  // checks its own entries.
  std::shared_ptr<const ByteSource> StoredBytes() override;
  // Whether the data was found damaged (see above).
  bool Damaged() const { return damaged_; }

 private:
  ZipEntryReader(std::shared_ptr<const ByteSource> archive, const ZipEntry& entry,
                 uint64_t dataStart);

  // Sums data, produced at position at, into the CRC where it extends the
  // bytes already summed.
  void AddToCrc(const unsigned char* data, uint64_t count, uint64_t at);
  // Sums data into the CRC as AddToCrc does, without counting it as handed
  // out: a stored entry's buffer, summed when it is filled. The CRC is judged
  // once the bytes handed out cover the whole entry.
  void SumAhead(const unsigned char* data, uint64_t count, uint64_t at);
  // Fills out[0, count) from the decoder, which then stands count bytes
  // further; false when the data is damaged or cannot be read. Throws
  // std::bad_alloc when the decoder cannot allocate.
  bool Decode(unsigned char* out, uint32_t count);
  // Fills out[0, count) from a stored entry's data at the position, through the
  // buffer when the read is small; false, the reason set, when the archive
  // cannot be read.
  bool ReadStored(unsigned char* out, uint32_t count);
  // Takes the decoder to target: forward, or from the nearest checkpoint
  // before it, or from the start.
  bool DecodeUpTo(uint64_t target);
  // Fills out[0, count) from a deflated entry's data at the position (see
  // Read); false when the data is damaged or cannot be read. Throws
  // std::bad_alloc.
  bool ReadDeflated(unsigned char* out, uint32_t count);
  // Fills out[0, count) from an LZMA entry's data at the position; false when
  // the data is damaged or cannot be read. Throws std::bad_alloc.
  bool ReadLzma(unsigned char* out, uint32_t count);
  void Fail(ZipStatus status);

  void ReleaseState() override;

  const uint64_t dataStart_;
  const uint64_t compressedSize_;
  const uint32_t expectedCrc_;
  const bool deflated_;

  bool damaged_ = false;
  uint32_t crc_ = 0;  // over the bytes [0, summed_)
  uint64_t summed_ = 0;
  uint64_t covered_ = 0;  // the bytes [0, covered_) have been handed out; never above summed_

  // A decoder at decoded bytes of output, having taken inputAt bytes of the
  // compressed data.
  struct Checkpoint {
    std::unique_ptr<Inflater> state;
    uint64_t decoded;
    uint64_t inputAt;
  };
  // The checkpoint nearest before target, or null.
  const Checkpoint* CheckpointBefore(uint64_t target) const;

  // Decoded output [index * 64 KiB, + 64 KiB), or less at the end.
  struct Block {
    uint64_t index;
    uint64_t lastUse;
    std::unique_ptr<unsigned char[]> bytes;
  };
  // The block of that index, decoded into a kept block when it is not kept;
  // null when the data is damaged or cannot be read. Throws std::bad_alloc.
  const Block* KeptBlock(uint64_t index);
  // The kept block of that index, or null; nothing is decoded.
  const Block* FindBlock(uint64_t index);
  // How many blocks may hold bytes beside the checkpoints kept.
  size_t BlocksAllowed() const;
  void MaybeKeepCheckpoint();

  std::unique_ptr<Inflater> inflater_;   // deflated entries only
  bool restart_ = false;                 // the decoder failed to allocate and must start again
  uint64_t decoded_ = 0;                 // bytes the decoder has produced since its start
  uint64_t consumed_ = 0;                // compressed bytes read into it
  bool keepCheckpoints_ = false;         // set by the first seek back
  std::vector<Checkpoint> checkpoints_;  // by decoded
  std::vector<Block> blocks_;            // kept from the first seek back on; some hollow
  size_t liveBlocks_ = 0;                // blocks_ holding bytes
  const Block* filling_ = nullptr;       // being decoded into: it stays
  uint64_t uses_ = 0;                    // the clock of the blocks' last uses
  // Compressed input of a deflated entry; a stored entry's buffer of its
  // data [bufferedAt_, bufferedAt_ + buffered_), made at its first small read.
  std::unique_ptr<unsigned char[]> input_;
  uint64_t bufferedAt_ = 0;
  uint32_t buffered_ = 0;
  uint32_t capacity_ = 0;  // of the stored entry's buffer

  std::unique_ptr<LzmaDecoder> lzma_;  // LZMA entries only
};

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_ENTRY_READER_H
