// ZipEntryReader: one entry of an archive, open for reading. Stored entries
// are read straight from the archive's byte source; deflated ones through zlib's
// inflate. Each reader has its own position and decoder and shares only the
// byte source, so it outlives the mount it came from.
//
// A seek only moves the position; the next read gets there, in a deflated
// entry by decoding forward, or, when the position is behind the decoder, from
// the nearest checkpoint before it or the start. Checkpoints (copies of the
// decoder, its window included) are kept from the first seek back on, one a
// stretch of at least 1 MiB, at most 32 to a reader: one that only reads
// forward keeps none. The CRC-32 is summed over the bytes from the start as
// they are first produced, and checked when it covers the whole entry: a
// mismatch, like data that does not decode, makes the reader damaged, and
// every read from then on gives nothing.
#ifndef VESKFS_FS_ZIP_ZIP_ENTRY_READER_H
#define VESKFS_FS_ZIP_ZIP_ENTRY_READER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "fs/archive_entry_file.h"
#include "fs/byte_source.h"
#include "fs/lzma_decoder.h"
#include "fs/zip/zip_index.h"
#include "fs/zip/zip_inflater.h"
#include "fs/zip/zip_status.h"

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

  // Whether the data was found damaged (see above).
  bool Damaged() const { return damaged_; }

 private:
  ZipEntryReader(std::shared_ptr<const ByteSource> archive, const ZipEntry& entry,
                 uint64_t dataStart);

  // Sums data, produced at position at, into the CRC where it extends the
  // bytes already summed.
  void AddToCrc(const unsigned char* data, uint64_t count, uint64_t at);
  // Fills out[0, count) from the decoder, which then stands count bytes
  // further; false when the data is damaged or cannot be read. Throws
  // std::bad_alloc when the decoder cannot allocate.
  bool Decode(unsigned char* out, uint32_t count);
  // Takes the decoder to position_.
  bool DecodeUpTo();
  // Reads count bytes at position_ of an LZMA entry into out.
  bool ReadLzma(unsigned char* out, uint32_t count);
  void Fail(ZipStatus status);
  void Release() override;

  std::shared_ptr<const ByteSource> archive_;  // null once closed
  const uint64_t dataStart_;
  const uint64_t compressedSize_;
  const uint32_t expectedCrc_;
  const bool deflated_;

  bool damaged_ = false;
  uint32_t crc_ = 0;  // over the bytes [0, summed_)
  uint64_t summed_ = 0;

  // A decoder at decoded bytes of output, having taken inputAt bytes of the
  // compressed data.
  struct Checkpoint {
    std::unique_ptr<Inflater> state;
    uint64_t decoded;
    uint64_t inputAt;
  };
  // The checkpoint nearest before position_, or null.
  const Checkpoint* CheckpointBefore() const;
  void MaybeKeepCheckpoint();

  std::unique_ptr<Inflater> inflater_;   // deflated entries only
  bool restart_ = false;                 // the decoder failed to allocate and must start again
  uint64_t decoded_ = 0;                 // bytes the decoder has produced since its start
  uint64_t consumed_ = 0;                // compressed bytes read into it
  bool keepCheckpoints_ = false;         // set by the first seek back
  std::vector<Checkpoint> checkpoints_;  // by decoded
  std::unique_ptr<unsigned char[]> input_;

  std::unique_ptr<LzmaDecoder> lzma_;  // LZMA entries only
};

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_ENTRY_READER_H
