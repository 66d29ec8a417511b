/*
 * Produces a folder's unpacked bytes in order for stored and LZMA data alike. Open chooses by the
 * folder's method; from then on a set lzma_ takes the calls, and a null one means that copied_ is
 * the offset into the stored bytes.
 */
#include "fs/sevenzip/sevenzip_folder.h"

namespace veskfs {

std::unique_ptr<FolderDecoder> FolderDecoder::Open(std::shared_ptr<const ByteSource> source,
                                                   const SevenZipFolder& folder,
                                                   SevenZipStatus* status) {
  // source is copied, since the LZMA case below moves it into its own decoder.
  std::unique_ptr<FolderDecoder> decoder(new FolderDecoder(source, folder));
  *status = SevenZipStatus::kOk;
  switch (folder.method) {
    case SevenZipMethod::kCopy:
      // Stored output is the packed bytes themselves, so the bound on size_ in Read also keeps
      // reads within the packed range.
      if (folder.packSize != folder.unpackSize) *status = SevenZipStatus::kCorrupt;
      break;
    case SevenZipMethod::kLzma:
    case SevenZipMethod::kLzma2: {
      LzmaResult result;
      const auto* properties = reinterpret_cast<const unsigned char*>(folder.properties.data());
      decoder->lzma_ = LzmaDecoder::Create(
          folder.method == SevenZipMethod::kLzma ? LzmaKind::kLzma : LzmaKind::kLzma2, properties,
          folder.properties.size(), std::move(source), folder.packOffset, folder.packSize,
          folder.unpackSize, &result);
      *status = ArchiveStatusOf(result);
      break;
    }
    case SevenZipMethod::kOther:
      *status = SevenZipStatus::kNotSupported;
      break;
  }
  if (*status != SevenZipStatus::kOk) return nullptr;
  return decoder;
}

SevenZipStatus FolderDecoder::Read(unsigned char* out, size_t count) {
  if (lzma_) return ArchiveStatusOf(lzma_->Read(out, count));
  // copied_ never passes size_, so the subtraction cannot wrap, as a sum with count might.
  if (count > size_ - copied_) return SevenZipStatus::kCorrupt;
  if (!source_->ReadExact(out, count, packOffset_ + copied_)) return SevenZipStatus::kIoError;
  copied_ += count;
  return SevenZipStatus::kOk;
}

SevenZipStatus FolderDecoder::Skip(uint64_t count) {
  // Stored bytes need no reading to be passed over; moving the offset is enough.
  if (!lzma_) {
    if (count > size_ - copied_) return SevenZipStatus::kCorrupt;
    copied_ += count;
    return SevenZipStatus::kOk;
  }
  // LZMA output depends on what came before it, so it is decoded and thrown away: 10000 bytes go
  // as 8192 and 1808.
  unsigned char scratch[8 * 1024];
  while (count > 0) {
    const size_t piece = count < sizeof(scratch) ? static_cast<size_t>(count) : sizeof(scratch);
    const SevenZipStatus status = Read(scratch, piece);
    if (status != SevenZipStatus::kOk) return status;
    count -= piece;
  }
  return SevenZipStatus::kOk;
}

void FolderDecoder::Restart() {
  if (lzma_) lzma_->Restart();
  copied_ = 0;
}

}  // namespace veskfs
