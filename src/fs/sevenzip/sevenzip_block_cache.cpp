/*
 * Serves ranges of an archive's streams out of folder output kept decoded in memory. A read finds
 * the stream's folder, decodes that folder as far as the stream's end, checks the stream's CRC the
 * first time and then copies the wanted range. The blocks, the CRC verdicts, the held byte count
 * and the use clock are shared by the readers of the archive, so the public calls that touch them
 * take the lock, and the private steps expect it to be held already.
 */
#include "fs/sevenzip/sevenzip_block_cache.h"

#include <zlib.h>

#include <cstring>

namespace veskfs {
namespace {

constexpr size_t kPieceBytes = size_t{1} << 20;

}  // namespace

struct SolidBlockCache::Block {
  // Piece i holds the output from i MiB on. Each is allocated on its own, so growing the list
  // moves no decoded bytes.
  std::vector<std::unique_ptr<unsigned char[]>> pieces;
  uint64_t decoded = 0;
  std::unique_ptr<FolderDecoder> decoder;
  // Sticks while the block is held: DecodeTo gives it back even for bytes decoded before the
  // failure.
  SevenZipStatus failure = SevenZipStatus::kOk;
  uint64_t lastUse = 0;
};

// The tables are sized from archive_, not from the parameter, which has been moved from by then;
// the member order in the class makes archive_ ready first.
SolidBlockCache::SolidBlockCache(std::shared_ptr<const ByteSource> source,
                                 std::shared_ptr<const SevenZipArchive> archive)
    : source_(std::move(source)),
      archive_(std::move(archive)),
      blocks_(archive_->folders.size()),
      checked_(archive_->streams.size(), 0) {}

SolidBlockCache::~SolidBlockCache() = default;

uint64_t SolidBlockCache::HeldBytes() {
  std::lock_guard<std::mutex> guard(lock_);
  return held_;
}

// Lets go of the folders used least lately, but keep, until a new piece fits.
void SolidBlockCache::MakeRoom(uint32_t keep) {
  // held_ counts whole pieces, so with 64 of them held the next one forces a folder out.
  while (held_ + kPieceBytes > kMaxSolidCacheBytes) {
    size_t oldest = blocks_.size();
    for (size_t i = 0; i < blocks_.size(); ++i) {
      // A block without pieces would free nothing, and keep is the folder being decoded, whose
      // Block the caller still refers to.
      if (i == keep || !blocks_[i] || blocks_[i]->pieces.empty()) continue;
      if (oldest == blocks_.size() || blocks_[i]->lastUse < blocks_[oldest]->lastUse) oldest = i;
    }
    if (oldest == blocks_.size()) return;
    held_ -= blocks_[oldest]->pieces.size() * kPieceBytes;
    blocks_[oldest].reset();
  }
}

SevenZipStatus SolidBlockCache::DecodeTo(uint32_t folder, Block& block, uint64_t end) {
  if (block.failure != SevenZipStatus::kOk) return block.failure;
  if (block.decoded >= end) return SevenZipStatus::kOk;
  if (!block.decoder) {
    SevenZipStatus status;
    block.decoder = FolderDecoder::Open(source_, archive_->folders[folder], &status);
    if (!block.decoder) return block.failure = status;
  }
  while (block.decoded < end) {
    const size_t within = static_cast<size_t>(block.decoded % kPieceBytes);
    // The decoded count stands on a piece boundary exactly when the last piece is full or none
    // exists yet.
    if (within == 0) {
      MakeRoom(folder);
      block.pieces.emplace_back(new unsigned char[kPieceBytes]);
      held_ += kPieceBytes;
    }
    // Stops at the piece's end or at the wanted end, whichever is nearer: 1.5 MiB decoded and an
    // end of 2.75 MiB give reads of 0.5 and then 0.75 MiB.
    uint64_t piece = kPieceBytes - within;
    if (piece > end - block.decoded) piece = end - block.decoded;
    const SevenZipStatus status =
        block.decoder->Read(block.pieces.back().get() + within, static_cast<size_t>(piece));
    if (status != SevenZipStatus::kOk) return block.failure = status;
    block.decoded += piece;
  }
  // The decoder is needed no more once the folder is whole.
  if (block.decoded == archive_->folders[folder].unpackSize) block.decoder.reset();
  return SevenZipStatus::kOk;
}

SevenZipStatus SolidBlockCache::Read(uint32_t stream, uint64_t offset, unsigned char* out,
                                     size_t count) {
  std::lock_guard<std::mutex> guard(lock_);
  const SevenZipStream& info = archive_->streams[stream];
  // The verdict lies outside the block, so it holds after the folder has been dropped.
  if (checked_[stream] == 2) return SevenZipStatus::kCorrupt;
  std::unique_ptr<Block>& slot = blocks_[info.folder];
  if (!slot) slot.reset(new Block);
  Block& block = *slot;
  block.lastUse = ++clock_;
  const uint64_t streamEnd = info.offset + info.size;
  const SevenZipStatus status = DecodeTo(info.folder, block, streamEnd);
  if (status != SevenZipStatus::kOk) return status;
  // Copies [from, from + n) of the folder's output out of its pieces, or sums
  // it into a CRC when out is null.
  const auto walk = [&block](uint64_t from, uint64_t n, unsigned char* to, uLong* crc) {
    while (n > 0) {
      const size_t within = static_cast<size_t>(from % kPieceBytes);
      const unsigned char* piece = block.pieces[static_cast<size_t>(from / kPieceBytes)].get();
      // A range may cross pieces, so each turn takes no more than the rest of the current one.
      const size_t take = n < kPieceBytes - within ? static_cast<size_t>(n) : kPieceBytes - within;
      if (to != nullptr) {
        std::memcpy(to, piece + within, take);
        to += take;
      } else {
        *crc = crc32(*crc, piece + within, static_cast<uInt>(take));
      }
      from += take;
      n -= take;
    }
  };
  // The whole stream is summed, whatever range was asked for; DecodeTo has just made all of it
  // present. A stream without a CRC is marked 1 too, and the sum is not repeated.
  if (checked_[stream] == 0) {
    uLong crc = crc32(0L, Z_NULL, 0);
    if (info.hasCrc) walk(info.offset, info.size, nullptr, &crc);
    checked_[stream] = !info.hasCrc || static_cast<uint32_t>(crc) == info.crc ? 1 : 2;
    if (checked_[stream] == 2) return SevenZipStatus::kCorrupt;
  }
  walk(info.offset + offset, count, out, nullptr);
  return SevenZipStatus::kOk;
}

}  // namespace veskfs
