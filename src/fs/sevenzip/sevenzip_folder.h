// FolderDecoder: a 7z folder's output, decoded forward from its packed stream
// (stored, LZMA or LZMA2 through fs/lzma).
#ifndef VESKFS_FS_SEVENZIP_SEVENZIP_FOLDER_H
#define VESKFS_FS_SEVENZIP_SEVENZIP_FOLDER_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fs/byte_source.h"
#include "fs/lzma_decoder.h"
#include "fs/sevenzip/sevenzip_header.h"

namespace veskfs {

class FolderDecoder {
 public:
  // A decoder of folder, or null with *status saying why: kNotSupported for a
  // method or a chain of coders not read, kCorrupt for properties that do not
  // make sense. Throws std::bad_alloc.
  static std::unique_ptr<FolderDecoder> Open(std::shared_ptr<const ByteSource> source,
                                             const SevenZipFolder& folder, SevenZipStatus* status);

  // The next count bytes of output; kOk when all of them were produced.
  SevenZipStatus Read(unsigned char* out, size_t count);
  // Passes over count bytes of output.
  SevenZipStatus Skip(uint64_t count);
  void Restart();
  uint64_t Produced() const { return lzma_ ? lzma_->Produced() : copied_; }

 private:
  FolderDecoder(std::shared_ptr<const ByteSource> source, const SevenZipFolder& folder)
      : source_(std::move(source)), packOffset_(folder.packOffset), size_(folder.unpackSize) {}

  std::shared_ptr<const ByteSource> source_;
  const uint64_t packOffset_;
  const uint64_t size_;
  std::unique_ptr<LzmaDecoder> lzma_;  // null for stored data
  uint64_t copied_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_FS_SEVENZIP_SEVENZIP_FOLDER_H
