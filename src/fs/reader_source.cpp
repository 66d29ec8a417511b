#include "fs/reader_source.h"

#include <cstdio>
#include <mutex>

#include "core/error.h"

namespace veskfs {
namespace {

class ReaderSource final : public ByteSource {
 public:
  ReaderSource(std::unique_ptr<IFile> file, uint64_t size)
      : ByteSource(size), file_(std::move(file)) {}

 private:
  bool ReadWithin(void* buffer, uint64_t count, uint64_t offset) const override {
    auto* out = static_cast<char*>(buffer);
    // Reads of one source may come from several threads; the file has one
    // position.
    const std::lock_guard<std::mutex> hold(lock_);
    if (file_->Seek64(static_cast<int64_t>(offset), SEEK_SET) != 0) return false;
    constexpr uint64_t kPiece = 1u << 30;  // what a 32-bit count carries
    while (count > 0) {
      const uint32_t piece = static_cast<uint32_t>(count < kPiece ? count : kPiece);
      if (file_->Read(out, piece) != piece) return false;
      out += piece;
      count -= piece;
    }
    return true;
  }

  const std::unique_ptr<IFile> file_;
  mutable std::mutex lock_;
};

}  // namespace

std::shared_ptr<const ByteSource> SourceOfFile(std::unique_ptr<IFile> file) {
  if (std::shared_ptr<const ByteSource> stored = file->StoredBytes()) return stored;
  const int64_t size = file->Size();
  if (size < 0) return nullptr;  // the file said why
  return std::make_shared<ReaderSource>(std::move(file), static_cast<uint64_t>(size));
}

}  // namespace veskfs
