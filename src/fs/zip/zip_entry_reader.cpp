#include "fs/zip/zip_entry_reader.h"

#include <new>

#include "fs/zip/zip_bytes.h"

namespace veskfs {
namespace {

using namespace zip;

// Compressed bytes read from the archive at a time.
constexpr uint32_t kInputBytes = 16 * 1024;
// Bytes decoded at a time when a forward seek passes over them.
constexpr uint32_t kSkipBytes = 8 * 1024;

// Checkpoints: one a stretch of at least this much output, at most so many.
constexpr uint64_t kCheckpointSpacing = 1 << 20;
constexpr size_t kMaxCheckpoints = 32;

ZipStatus StatusOf(LzmaResult result) {
  switch (result) {
    case LzmaResult::kOk:
      return ZipStatus::kOk;
    case LzmaResult::kNotSupported:
      return ZipStatus::kNotSupported;
    case LzmaResult::kIoError:
      return ZipStatus::kIoError;
    case LzmaResult::kCorrupt:
      break;
  }
  return ZipStatus::kCorrupt;
}

// The decoder of an LZMA entry whose data starts at dataStart (inside the
// file, as Open checked): its header read, its properties given to the
// decoder.
ZipStatus OpenLzma(const std::shared_ptr<const ByteSource>& archive, const ZipEntry& entry,
                   uint64_t dataStart, std::unique_ptr<LzmaDecoder>* decoder) {
  if (entry.compressedSize < kLzmaHeaderBytes) return ZipStatus::kCorrupt;
  unsigned char header[kLzmaHeaderBytes];
  if (!archive->ReadExact(header, kLzmaHeaderBytes, dataStart)) return ZipStatus::kIoError;
  if (Get16(header + 2) != kLzmaHeaderBytes - 4) return ZipStatus::kNotSupported;
  LzmaResult result;
  *decoder = LzmaDecoder::Create(LzmaKind::kLzma, header + 4, kLzmaHeaderBytes - 4, archive,
                                 dataStart + kLzmaHeaderBytes,
                                 entry.compressedSize - kLzmaHeaderBytes, entry.size, &result);
  return StatusOf(result);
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
  if (entry.localOffset > fileSize || fileSize - entry.localOffset < kLocalHeaderBytes) {
    *status = ZipStatus::kCorrupt;
    return nullptr;
  }
  if (!archive->ReadExact(header, kLocalHeaderBytes, entry.localOffset)) {
    *status = ZipStatus::kIoError;
    return nullptr;
  }
  const uint64_t dataStart =
      entry.localOffset + kLocalHeaderBytes + Get16(header + 26) + Get16(header + 28);
  if (Get32(header) != kLocalHeader || dataStart > fileSize ||
      entry.compressedSize > fileSize - dataStart ||
      (entry.method == kMethodStored && entry.compressedSize != entry.size)) {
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
    : ArchiveEntryFile(entry.size),
      archive_(std::move(archive)),
      dataStart_(dataStart),
      compressedSize_(entry.compressedSize),
      expectedCrc_(entry.crc),
      deflated_(entry.method == kMethodDeflated) {}

ZipEntryReader::~ZipEntryReader() = default;

void ZipEntryReader::Fail(ZipStatus status) {
  SetError(ErrorCodeOf(status));
  if (status == ZipStatus::kCorrupt) damaged_ = true;
}

void ZipEntryReader::AddToCrc(const unsigned char* data, uint64_t count, uint64_t at) {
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
  if (summed_ == size_ && crc_ != expectedCrc_) Fail(ZipStatus::kCorrupt);
}

bool ZipEntryReader::Decode(unsigned char* out, uint32_t count) {
  z_stream& stream = inflater_->stream();
  stream.next_out = out;
  stream.avail_out = count;
  while (stream.avail_out > 0) {
    if (stream.avail_in == 0 && consumed_ < compressedSize_) {
      const uint64_t left = compressedSize_ - consumed_;
      const uint32_t piece = left < kInputBytes ? static_cast<uint32_t>(left) : kInputBytes;
      if (!archive_->ReadExact(input_.get(), piece, dataStart_ + consumed_)) {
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
  AddToCrc(out, produced, decoded_);
  decoded_ += produced;
  if (produced != count || damaged_) return false;
  MaybeKeepCheckpoint();
  return true;
}

void ZipEntryReader::MaybeKeepCheckpoint() {
  if (!keepCheckpoints_ || decoded_ >= size_ || checkpoints_.size() >= kMaxCheckpoints) return;
  const uint64_t spacing =
      size_ / kMaxCheckpoints > kCheckpointSpacing ? size_ / kMaxCheckpoints : kCheckpointSpacing;
  const uint64_t last = checkpoints_.empty() ? 0 : checkpoints_.back().decoded;
  if (decoded_ < last + spacing) return;
  // Where the compressed data stands: what was read less what waits in the
  // buffer, which a resumed decoder reads again.
  const uint64_t inputAt = consumed_ - inflater_->stream().avail_in;
  checkpoints_.push_back(Checkpoint{inflater_->Copy(), decoded_, inputAt});
}

const ZipEntryReader::Checkpoint* ZipEntryReader::CheckpointBefore() const {
  const Checkpoint* best = nullptr;
  for (const Checkpoint& checkpoint : checkpoints_) {
    if (checkpoint.decoded > position_) break;
    best = &checkpoint;
  }
  return best;
}

bool ZipEntryReader::DecodeUpTo() {
  const bool behind = restart_ || decoded_ > position_;
  const Checkpoint* nearest = CheckpointBefore();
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
  while (decoded_ < position_) {
    const uint64_t left = position_ - decoded_;
    if (!Decode(skipped, left < kSkipBytes ? static_cast<uint32_t>(left) : kSkipBytes))
      return false;
  }
  return true;
}

bool ZipEntryReader::ReadLzma(unsigned char* out, uint32_t count) {
  if (position_ < lzma_->Produced()) lzma_->Restart();
  unsigned char skipped[kSkipBytes];
  LzmaResult result = LzmaResult::kOk;
  while (result == LzmaResult::kOk && lzma_->Produced() < position_) {
    const uint64_t at = lzma_->Produced();
    const uint64_t left = position_ - at;
    const uint32_t piece = left < kSkipBytes ? static_cast<uint32_t>(left) : kSkipBytes;
    result = lzma_->Read(skipped, piece);
    if (result == LzmaResult::kOk) AddToCrc(skipped, piece, at);
  }
  if (result == LzmaResult::kOk) result = lzma_->Read(out, count);
  if (result != LzmaResult::kOk) {
    Fail(StatusOf(result));
    return false;
  }
  AddToCrc(out, count, position_);
  return !damaged_;
}

// A null buffer with a count reads nothing, as a file's stream would not be
// asked to.
uint32_t ZipEntryReader::Read(void* buffer, uint32_t count) {
  if (Closed()) return veskfs::Fail(ErrorCode::kBadArgument, 0u);
  if (buffer == nullptr || count == 0) return 0;
  if (damaged_) return veskfs::Fail(ErrorCode::kIo, 0u);
  const uint32_t wanted = Wanted(count);
  if (wanted == 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  if (deflated_) {
    // The decoder allocates its window at its first use. Read is called
    // straight from the exports, so no exception may leave it.
    try {
      if (!DecodeUpTo() || !Decode(out, wanted)) return 0;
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
    if (!archive_->ReadExact(out, wanted, dataStart_ + position_)) {
      Fail(ZipStatus::kIoError);
      return 0;
    }
    AddToCrc(out, wanted, position_);
    // The read that completes the sum gives nothing when it does not match.
    if (damaged_) return 0;
  }
  Advance(wanted, count);
  return wanted;
}

// Ends the decoder and lets go of the archive file (closed with the last of
// its users).
void ZipEntryReader::Release() {
  checkpoints_.clear();
  inflater_.reset();
  lzma_.reset();
  input_.reset();
  archive_.reset();
}

}  // namespace veskfs
