#include "fs/zip/zip_entry_reader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/open_mode.h"
#include "fs/slice_source.h"
#include "fs/zip/zip_bytes.h"

namespace veskfs {
namespace {

using namespace zip;

// Compressed bytes read from the archive at a time.
constexpr uint32_t kInputBytes = 16 * 1024;
// A stored entry's reads smaller than a fill are served from a buffer of it,
// filled by one read of the archive, as a plain file's are: 4 KiB after a
// seek, 64 KiB for reads that go on where the buffer ended.
constexpr uint32_t kStoredFill = 4096;
constexpr uint32_t kStoredFillInTurn = 64 * 1024;
// Bytes decoded at a time when a forward seek passes over them.
constexpr uint32_t kSkipBytes = 8 * 1024;

// Checkpoints: one a stretch of at least this much output, at most so many.
constexpr uint64_t kCheckpointSpacing = 1 << 20;
constexpr size_t kMaxCheckpoints = 32;
// Decoded output kept from the first seek back on: blocks of this much, at
// most so many, the least recently used replaced. Checkpoints (each a copy of
// the decoder: its 32 KiB window and its state) and blocks share kKeptBytes:
// 16 blocks while there are few checkpoints (an entry under 1 MiB keeps
// none), 8 beside 32. With the decoder and its input a reader holds at most
// about 1.9 MiB.
constexpr uint32_t kBlockBytes = 64 * 1024;
constexpr size_t kMaxBlocks = 16;
constexpr uint64_t kCheckpointBytes = 40 * 1024;
constexpr uint64_t kKeptBytes = 1792 * 1024;
constexpr uint64_t kNoBlock = UINT64_MAX;

// The decoder of an LZMA entry whose data starts at dataStart (inside the
// file, as Open checked): its header read, its properties given to the
// decoder.
ZipStatus OpenLzma(const std::shared_ptr<const ByteSource>& archive, const ZipEntry& entry,
                   uint64_t dataStart, std::unique_ptr<LzmaDecoder>* decoder) {
  if (entry.storedSize < kLzmaHeaderBytes) return ZipStatus::kCorrupt;
  unsigned char header[kLzmaHeaderBytes];
  if (!archive->ReadExact(header, kLzmaHeaderBytes, dataStart)) return ZipStatus::kIoError;
  if (Get16(header + 2) != kLzmaHeaderBytes - 4) return ZipStatus::kNotSupported;
  LzmaResult result;
  *decoder = LzmaDecoder::Create(LzmaKind::kLzma, header + 4, kLzmaHeaderBytes - 4, archive,
                                 dataStart + kLzmaHeaderBytes, entry.storedSize - kLzmaHeaderBytes,
                                 entry.size, &result);
  return ArchiveStatusOf(result);
}

}  // namespace

std::unique_ptr<ZipEntryReader> ZipEntryReader::Open(std::shared_ptr<const ByteSource> archive,
                                                     const ZipEntry& entry, ZipStatus* status) {
  if ((entry.flags & ZipEntry::kDamaged) != 0) {
    *status = ZipStatus::kCorrupt;
    return nullptr;
  }
  if ((entry.flags & ZipEntry::kEncrypted) != 0 ||
      (entry.method != kMethodStored && entry.method != kMethodDeflated &&
       entry.method != kMethodLzma)) {
    *status = ZipStatus::kNotSupported;
    return nullptr;
  }
  const uint64_t fileSize = archive->size();
  unsigned char header[kLocalHeaderBytes];
  if (entry.offset > fileSize || fileSize - entry.offset < kLocalHeaderBytes) {
    *status = ZipStatus::kCorrupt;
    return nullptr;
  }
  if (!archive->ReadExact(header, kLocalHeaderBytes, entry.offset)) {
    *status = ZipStatus::kIoError;
    return nullptr;
  }
  const uint64_t dataStart =
      entry.offset + kLocalHeaderBytes + Get16(header + 26) + Get16(header + 28);
  if (Get32(header) != kLocalHeader || dataStart > fileSize ||
      entry.storedSize > fileSize - dataStart ||
      (entry.method == kMethodStored && entry.storedSize != entry.size)) {
    *status = ZipStatus::kCorrupt;
    return nullptr;
  }
  std::unique_ptr<LzmaDecoder> lzma;
  if (entry.method == kMethodLzma) {
    *status = OpenLzma(archive, entry, dataStart, &lzma);
    if (*status != ZipStatus::kOk) return nullptr;
  }
  std::unique_ptr<ZipEntryReader> reader(new ZipEntryReader(std::move(archive), entry, dataStart));
  reader->lzma_ = std::move(lzma);
  if (reader->deflated_) {
    reader->input_.reset(new unsigned char[kInputBytes]);
    reader->inflater_ = Inflater::Start();
  }
  *status = ZipStatus::kOk;
  return reader;
}

ZipEntryReader::ZipEntryReader(std::shared_ptr<const ByteSource> archive, const ZipEntry& entry,
                               uint64_t dataStart)
    : ArchiveEntryFile(std::move(archive), entry.size),
      dataStart_(dataStart),
      compressedSize_(entry.storedSize),
      expectedCrc_(entry.crc),
      deflated_(entry.method == kMethodDeflated) {}

ZipEntryReader::~ZipEntryReader() = default;

void ZipEntryReader::Fail(ZipStatus status) {
  SetError(ErrorCodeOf(status));
  if (status == ZipStatus::kCorrupt) damaged_ = true;
}

void ZipEntryReader::SumAhead(const unsigned char* data, uint64_t count, uint64_t at) {
  if (at > summed_ || at + count <= summed_) return;
  const uint64_t skip = summed_ - at;
  uint64_t left = count - skip;
  const unsigned char* p = data + skip;
  while (left > 0) {
    const uInt piece = static_cast<uInt>(left < (1u << 30) ? left : (1u << 30));
    crc_ = static_cast<uint32_t>(crc32(crc_, p, piece));
    p += piece;
    left -= piece;
  }
  summed_ += count - skip;
}

void ZipEntryReader::AddToCrc(const unsigned char* data, uint64_t count, uint64_t at) {
  SumAhead(data, count, at);
  if (at > covered_ || at + count <= covered_) return;
  covered_ = at + count;
  if (covered_ == size() && crc_ != expectedCrc_) Fail(ZipStatus::kCorrupt);
}

bool ZipEntryReader::Decode(unsigned char* out, uint32_t count) {
  z_stream& stream = inflater_->stream();
  stream.next_out = out;
  stream.avail_out = count;
  while (stream.avail_out > 0) {
    if (stream.avail_in == 0 && consumed_ < compressedSize_) {
      const uint64_t left = compressedSize_ - consumed_;
      const uint32_t piece = left < kInputBytes ? static_cast<uint32_t>(left) : kInputBytes;
      if (!archive().ReadExact(input_.get(), piece, dataStart_ + consumed_)) {
        Fail(ZipStatus::kIoError);
        break;
      }
      consumed_ += piece;
      stream.next_in = input_.get();
      stream.avail_in = piece;
    }
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_MEM_ERROR) {
      // The decoder stops for good after this: the next read starts it again.
      restart_ = true;
      throw std::bad_alloc();
    }
    if (result == Z_OK) continue;
    // The end of the data before the entry's size, no progress with all the
    // input given (Z_BUF_ERROR), or data that is not deflate: damage.
    if (result != Z_STREAM_END || stream.avail_out != 0) Fail(ZipStatus::kCorrupt);
    break;
  }
  const uint32_t produced = count - stream.avail_out;
  // Judged by the read that hands out the entry's last byte (Read): a kept
  // block may be decoded ahead of the reads.
  SumAhead(out, produced, decoded_);
  decoded_ += produced;
  if (produced != count || damaged_) return false;
  MaybeKeepCheckpoint();
  return true;
}

void ZipEntryReader::MaybeKeepCheckpoint() {
  if (!keepCheckpoints_ || decoded_ >= size() || checkpoints_.size() >= kMaxCheckpoints) return;
  const uint64_t spacing =
      size() / kMaxCheckpoints > kCheckpointSpacing ? size() / kMaxCheckpoints : kCheckpointSpacing;
  const uint64_t last = checkpoints_.empty() ? 0 : checkpoints_.back().decoded;
  if (decoded_ < last + spacing) return;
  // Where the compressed data stands: what was read less what waits in the
  // buffer, which a resumed decoder reads again.
  const uint64_t inputAt = consumed_ - inflater_->stream().avail_in;
  checkpoints_.push_back(Checkpoint{inflater_->Copy(), decoded_, inputAt});
  // Within kKeptBytes: the oldest blocks give way, never the one being
  // filled.
  while (liveBlocks_ > BlocksAllowed()) {
    Block* oldest = nullptr;
    for (Block& block : blocks_)
      if (block.bytes && &block != filling_ &&
          (oldest == nullptr || block.lastUse < oldest->lastUse))
        oldest = &block;
    if (oldest == nullptr) break;
    oldest->bytes.reset();
    oldest->index = kNoBlock;
    --liveBlocks_;
  }
}

size_t ZipEntryReader::BlocksAllowed() const {
  const uint64_t held = checkpoints_.size() * kCheckpointBytes;
  const uint64_t blocks = held < kKeptBytes ? (kKeptBytes - held) / kBlockBytes : 0;
  return blocks < kMaxBlocks ? static_cast<size_t>(blocks) : kMaxBlocks;
}

const ZipEntryReader::Checkpoint* ZipEntryReader::CheckpointBefore(uint64_t target) const {
  const Checkpoint* best = nullptr;
  for (const Checkpoint& checkpoint : checkpoints_) {
    if (checkpoint.decoded > target) break;
    best = &checkpoint;
  }
  return best;
}

bool ZipEntryReader::DecodeUpTo(uint64_t target) {
  const bool behind = restart_ || decoded_ > target;
  const Checkpoint* nearest = CheckpointBefore(target);
  if (behind || (nearest != nullptr && nearest->decoded > decoded_)) {
    if (behind) keepCheckpoints_ = true;
    if (nearest != nullptr) {
      // A copy: the checkpoint stays for the next time. The decoder in use is
      // replaced only once the copy exists.
      std::unique_ptr<Inflater> resumed = nearest->state->Copy();
      resumed->stream().next_in = nullptr;
      resumed->stream().avail_in = 0;
      inflater_ = std::move(resumed);
      decoded_ = nearest->decoded;
      consumed_ = nearest->inputAt;
    } else {
      if (!inflater_->Reset()) {
        Fail(ZipStatus::kCorrupt);
        return false;
      }
      inflater_->stream().avail_in = 0;
      decoded_ = 0;
      consumed_ = 0;
    }
    restart_ = false;
  }
  unsigned char skipped[kSkipBytes];
  while (decoded_ < target) {
    const uint64_t left = target - decoded_;
    if (!Decode(skipped, left < kSkipBytes ? static_cast<uint32_t>(left) : kSkipBytes))
      return false;
  }
  return true;
}

// A reader that never went back reads straight from the decoder and keeps
// nothing. From the first seek back on, every read is served from blocks of
// decoded output: a decoder that reads a header, seeks back and reads it
// again, or jumps between a zip's central directory and its entries, decodes
// each block once while it stays kept.
bool ZipEntryReader::ReadDeflated(unsigned char* out, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    const uint64_t at = Position() + done;
    const uint64_t index = at / kBlockBytes;
    const Block* block = FindBlock(index);
    if (block == nullptr) {
      // The blocks from where the decoder will start (where it stands, or
      // the checkpoint it goes back to) up to this one are decoded into
      // blocks too, when they fit: a zip's end read first and then its
      // earlier parts, or a stream's pages sought to and fro, cost one pass
      // of the entry, not one a seek. A larger gap is passed over.
      uint64_t from = decoded_;
      if (restart_ || decoded_ > index * kBlockBytes) {
        const Checkpoint* nearest = CheckpointBefore(index * kBlockBytes);
        from = nearest != nullptr ? nearest->decoded : 0;
      }
      const uint64_t first = from / kBlockBytes;
      const bool gapFits = index - first < BlocksAllowed();
      if (!keepCheckpoints_ && decoded_ <= at && (decoded_ == at || !gapFits))
        return DecodeUpTo(at) && Decode(out + done, count - done);
      keepCheckpoints_ = true;
      if (gapFits) {
        for (uint64_t gap = first; gap < index; ++gap)
          if (FindBlock(gap) == nullptr && KeptBlock(gap) == nullptr) return false;
      }
      block = KeptBlock(index);
    }
    if (block == nullptr) return false;
    const uint64_t start = block->index * kBlockBytes;
    const uint64_t length = size() - start < kBlockBytes ? size() - start : kBlockBytes;
    const uint64_t skip = at - start;
    const uint32_t piece =
        static_cast<uint32_t>(count - done < length - skip ? count - done : length - skip);
    std::memcpy(out + done, block->bytes.get() + skip, piece);
    done += piece;
  }
  return true;
}

const ZipEntryReader::Block* ZipEntryReader::FindBlock(uint64_t index) {
  for (Block& block : blocks_) {
    if (block.index == index && block.bytes) {
      block.lastUse = ++uses_;
      return &block;
    }
  }
  return nullptr;
}

const ZipEntryReader::Block* ZipEntryReader::KeptBlock(uint64_t index) {
  ++uses_;
  Block* oldest = nullptr;
  Block* hollow = nullptr;
  for (Block& block : blocks_) {
    if (!block.bytes) {
      hollow = &block;
    } else if (block.index == index) {
      block.lastUse = uses_;
      return &block;
    } else if (oldest == nullptr || block.lastUse < oldest->lastUse) {
      oldest = &block;
    }
  }
  // New bytes while fewer blocks are held than allowed (the vector's places
  // never move: the block being filled is pointed at), else the oldest
  // block's, which name no block until they are filled again.
  Block* slot = oldest;
  if (liveBlocks_ < BlocksAllowed() || oldest == nullptr) {
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[kBlockBytes]);
    if (hollow != nullptr) {
      hollow->bytes = std::move(bytes);
      slot = hollow;
    } else {
      blocks_.reserve(kMaxBlocks);
      blocks_.push_back(Block{kNoBlock, 0, std::move(bytes)});
      slot = &blocks_.back();
    }
    ++liveBlocks_;
  }
  slot->index = kNoBlock;
  const uint64_t start = index * kBlockBytes;
  const uint64_t length = size() - start < kBlockBytes ? size() - start : kBlockBytes;
  filling_ = slot;
  const bool filled = DecodeUpTo(start) && Decode(slot->bytes.get(), static_cast<uint32_t>(length));
  filling_ = nullptr;
  if (!filled) return nullptr;
  slot->index = index;
  slot->lastUse = uses_;
  return slot;
}

// No checkpoints: a seek back decodes again from the start.
bool ZipEntryReader::ReadLzma(unsigned char* out, uint32_t count) {
  const uint64_t position = Position();
  if (position < lzma_->Produced()) lzma_->Restart();
  unsigned char skipped[kSkipBytes];
  LzmaResult result = LzmaResult::kOk;
  while (result == LzmaResult::kOk && lzma_->Produced() < position) {
    const uint64_t at = lzma_->Produced();
    const uint64_t left = position - at;
    const uint32_t piece = left < kSkipBytes ? static_cast<uint32_t>(left) : kSkipBytes;
    result = lzma_->Read(skipped, piece);
    if (result == LzmaResult::kOk) AddToCrc(skipped, piece, at);
  }
  if (result == LzmaResult::kOk) result = lzma_->Read(out, count);
  if (result != LzmaResult::kOk) {
    Fail(ArchiveStatusOf(result));
    return false;
  }
  AddToCrc(out, count, position);
  return !damaged_;
}

// A null buffer with a count reads nothing, as a file's stream would not be
// asked to.
uint32_t ZipEntryReader::Read(void* buffer, uint32_t count) {
  if (Closed()) return veskfs::Fail(ErrorCode::kBadArgument, 0u);
  if (buffer == nullptr || count == 0) return 0;
  if (damaged_) return veskfs::Fail(ErrorCode::kIo, 0u);
  const uint32_t wanted = ReadableAt(count);
  if (wanted == 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  if (deflated_) {
    // The decoder allocates its window at its first use. Read is called
    // straight from the exports, so no exception may leave it.
    try {
      if (!ReadDeflated(out, wanted)) return 0;
      if (Position() + wanted == size() && summed_ == size() && crc_ != expectedCrc_) {
        Fail(ZipStatus::kCorrupt);
        return 0;
      }
    } catch (const std::bad_alloc&) {
      return veskfs::Fail(ErrorCode::kOutOfMemory, 0u);
    }
  } else if (lzma_) {
    try {
      if (!ReadLzma(out, wanted)) return 0;
    } catch (const std::bad_alloc&) {
      return veskfs::Fail(ErrorCode::kOutOfMemory, 0u);
    }
  } else {
    if (!ReadStored(out, wanted)) return 0;
    AddToCrc(out, wanted, Position());
    // The read that completes the sum gives nothing when it does not match.
    if (damaged_) return 0;
  }
  Advance(wanted, count);
  return wanted;
}

// A decoder reads a few bytes at a time (a header's fields, one by one): each
// such read costs a copy from the buffer, and a read of the archive only once
// a fill. The buffer holds the archive's bytes, which never change, so a seek
// keeps it.
bool ZipEntryReader::ReadStored(unsigned char* out, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    const uint64_t at = Position() + done;
    if (at >= bufferedAt_ && at - bufferedAt_ < buffered_) {
      const uint64_t skip = at - bufferedAt_;
      const uint32_t piece =
          static_cast<uint32_t>(count - done < buffered_ - skip ? count - done : buffered_ - skip);
      std::memcpy(out + done, input_.get() + skip, piece);
      done += piece;
      continue;
    }
    const uint32_t left = count - done;
    const uint32_t wanted =
        buffered_ != 0 && at == bufferedAt_ + buffered_ ? kStoredFillInTurn : kStoredFill;
    if (left < wanted && capacity_ < wanted) {
      input_.reset(new (std::nothrow) unsigned char[wanted]);
      capacity_ = input_ ? wanted : 0;
    }
    buffered_ = 0;
    if (left >= wanted || !input_) {
      // Straight into the caller's buffer: a large read, or no buffer to be had.
      if (!archive().ReadExact(out + done, left, dataStart_ + at)) break;
      return true;
    }
    const uint64_t fill = size() - at < capacity_ ? size() - at : capacity_;
    if (!archive().ReadExact(input_.get(), fill, dataStart_ + at)) break;
    bufferedAt_ = at;
    buffered_ = static_cast<uint32_t>(fill);
    // In one piece, which zlib sums several times faster than the reads'
    // small ones.
    SumAhead(input_.get(), fill, at);
  }
  if (done == count) return true;
  Fail(ZipStatus::kIoError);
  return false;
}

void ZipEntryReader::ReleaseState() {
  checkpoints_.clear();
  blocks_.clear();
  liveBlocks_ = 0;
  inflater_.reset();
  lzma_.reset();
  input_.reset();
}

std::shared_ptr<const ByteSource> ZipEntryReader::StoredBytes() {
  if (Closed() || deflated_ || lzma_) return nullptr;
  return std::make_shared<SliceSource>(archiveSource(), dataStart_, size());
}

}  // namespace veskfs
