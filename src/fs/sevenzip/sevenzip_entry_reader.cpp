/*
 * Opens one stream of an archive and gives its bytes at the current position, by one of two ways.
 * Where the folder may be cached, Read copies from the shared cache; otherwise ReadOwn drives a
 * private decoder that can only go forward or start again. Read advances the position only after
 * the whole wanted range was produced, so a failed read does not move it.
 */
#include "fs/sevenzip/sevenzip_entry_reader.h"

#include <zlib.h>

#include <new>

namespace veskfs {

std::unique_ptr<SevenZipEntryReader> SevenZipEntryReader::Open(
    std::shared_ptr<SolidBlockCache> cache, uint32_t stream, SevenZipStatus* status) {
  *status = SevenZipStatus::kOk;
  // Such a file has no place in the stream table, so it must return before the lookups below.
  if (stream == kNoSevenZipStream) {
    return std::unique_ptr<SevenZipEntryReader>(
        new SevenZipEntryReader(std::move(cache), stream, 0));
  }
  // These references point into the archive owned through the cache, which the new reader keeps
  // alive once cache is moved into it.
  const SevenZipArchive& archive = cache->archive();
  const SevenZipStream& info = archive.streams[stream];
  const SevenZipFolder& folder = archive.folders[info.folder];
  std::unique_ptr<FolderDecoder> own;
  // Refused at opening; a cached folder would otherwise fail only at its first read, as no decoder
  // is made for it here.
  if (folder.method == SevenZipMethod::kOther) {
    *status = SevenZipStatus::kNotSupported;
    return nullptr;
  }
  if (!SolidBlockCache::Caches(folder)) {
    own = FolderDecoder::Open(cache->source(), folder, status);
    if (!own) return nullptr;
  }
  std::unique_ptr<SevenZipEntryReader> reader(
      new SevenZipEntryReader(std::move(cache), stream, info.size));
  reader->own_ = std::move(own);
  return reader;
}

void SevenZipEntryReader::Fail(SevenZipStatus status) {
  SetError(ErrorCodeOf(status));
  // Only corruption is remembered; after another failure a later Read tries again.
  if (status == SevenZipStatus::kCorrupt) damaged_ = true;
}

SevenZipStatus SevenZipEntryReader::ReadOwn(unsigned char* out, uint32_t count) {
  const SevenZipStream& info = cache_->archive().streams[stream_];
  SevenZipStatus status = SevenZipStatus::kOk;
  const uint64_t position = Position();
  // The decoder cannot step back, so the count and the CRC start again with it.
  if (position < decoded_) {
    own_->Restart();
    decoded_ = 0;
    crc_ = 0;
  }
  // Earlier streams of the folder come first. Counting from Produced() lets a skip that stopped
  // halfway go on: offset 100 with 40 produced skips 60.
  if (decoded_ == 0 && own_->Produced() < info.offset)
    status = own_->Skip(info.offset - own_->Produced());
  // Forward to the position through the same reads as the file's bytes, so
  // that the CRC covers them.
  unsigned char scratch[8 * 1024];
  // With nothing decoded, position 20000 and count 100, the scratch buffer takes 8192, 8192 and
  // 3616 bytes, then out takes 100.
  while (status == SevenZipStatus::kOk && decoded_ < position + count) {
    const bool skipping = decoded_ < position;
    const uint64_t want = skipping ? position - decoded_ : position + count - decoded_;
    uint64_t piece = skipping && want > sizeof(scratch) ? sizeof(scratch) : want;
    unsigned char* to = skipping ? scratch : out + (decoded_ - position);
    status = own_->Read(to, static_cast<size_t>(piece));
    if (status != SevenZipStatus::kOk) break;
    crc_ = static_cast<uint32_t>(crc32(crc_, to, static_cast<uInt>(piece)));
    decoded_ += piece;
    if (decoded_ == size() && info.hasCrc && crc_ != info.crc) status = SevenZipStatus::kCorrupt;
  }
  return status;
}

uint32_t SevenZipEntryReader::Read(void* buffer, uint32_t count) {
  if (Closed()) return veskfs::Fail(ErrorCode::kBadArgument, 0u);
  if (buffer == nullptr || count == 0) return 0;
  if (damaged_) return veskfs::Fail(ErrorCode::kIo, 0u);
  const uint32_t wanted = ReadableAt(count);
  if (wanted == 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  // Called straight from the exports: no exception may leave.
  try {
    const SevenZipStatus status =
        own_ ? ReadOwn(out, wanted) : cache_->Read(stream_, Position(), out, wanted);
    if (status != SevenZipStatus::kOk) {
      Fail(status);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    return veskfs::Fail(ErrorCode::kOutOfMemory, 0u);
  }
  Advance(wanted, count);
  return wanted;
}

// Read tests Closed() before it uses either pointer, both null from here on.
void SevenZipEntryReader::ReleaseState() {
  own_.reset();
  cache_.reset();
}

}  // namespace veskfs
