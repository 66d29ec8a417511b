#include "fs/iso9660/iso_entry_reader.h"

#include <algorithm>
#include <cstdio>

#include "core/error.h"
#include "core/open_mode.h"

namespace veskfs {

IsoEntryReader::IsoEntryReader(std::shared_ptr<const ByteSource> image, const IsoIndex& index,
                               const IsoEntry& entry)
    : image_(std::move(image)),
      extents_(index.Extents(entry), index.Extents(entry) + entry.count),
      size_(entry.size) {}

// A null buffer with a count reads nothing, as a file's stream would not be
// asked to.
uint32_t IsoEntryReader::Read(void* buffer, uint32_t count) {
  if (Closed()) return Fail(ErrorCode::kBadArgument, 0u);
  if (buffer == nullptr || count == 0) return 0;
  if (position_ >= size_) {
    atEnd_ = true;
    return 0;
  }
  const uint64_t left = size_ - position_;
  const uint32_t wanted = left < count ? static_cast<uint32_t>(left) : count;
  auto* out = static_cast<unsigned char*>(buffer);
  // The extent that holds the position, then the ones after it.
  uint64_t start = 0;
  uint32_t done = 0;
  for (const IsoExtent& extent : extents_) {
    if (done == wanted) break;
    const uint64_t at = position_ + done;
    if (at >= start + extent.size) {
      start += extent.size;
      continue;
    }
    const uint64_t inside = at - start;
    const uint64_t piece = std::min<uint64_t>(extent.size - inside, wanted - done);
    if (!image_->ReadExact(out + done, piece, extent.offset + inside)) {
      Fail(ErrorCode::kIo, 0u);
      break;
    }
    done += static_cast<uint32_t>(piece);
    start += extent.size;
  }
  position_ += done;
  if (done < count && done == wanted) atEnd_ = true;
  return done;
}

uint32_t IsoEntryReader::Write(const void*, uint32_t) {
  return Fail(ErrorCode::kReadOnlyFileSystem, 0u);
}

// Positions are 31-bit here; Tell64 tells one at or past 2 GiB.
int32_t IsoEntryReader::Tell() {
  return ClassicTell(Tell64());
}

int32_t IsoEntryReader::Seek(int32_t offset, int32_t origin) {
  return Seek64(offset, origin);
}

int64_t IsoEntryReader::Tell64() {
  if (Closed()) return Fail(ErrorCode::kBadArgument, int64_t{-1});
  return static_cast<int64_t>(position_);
}

// Any position at or after 0, past the end included (reads there give
// nothing), as a file's stream allows.
int32_t IsoEntryReader::Seek64(int64_t offset, int32_t origin) {
  if (Closed() || !IsSeekOrigin(origin)) return Fail(ErrorCode::kBadArgument, -1);
  const int64_t base = origin == SEEK_SET   ? 0
                       : origin == SEEK_CUR ? static_cast<int64_t>(position_)
                                            : static_cast<int64_t>(size_);
  if (offset < -base || (offset > 0 && offset > INT64_MAX / 2 - base))
    return Fail(ErrorCode::kBadArgument, -1);
  position_ = static_cast<uint64_t>(base + offset);
  atEnd_ = false;
  return 0;
}

int64_t IsoEntryReader::Size() {
  if (Closed()) return Fail(ErrorCode::kBadArgument, int64_t{-1});
  return static_cast<int64_t>(size_);
}

int32_t IsoEntryReader::AtEnd() {
  return atEnd_ ? 1 : 0;
}

bool IsoEntryReader::Resize(uint32_t) {
  return Fail(ErrorCode::kReadOnlyFileSystem, false);
}

// Nothing is ever written, so nothing waits to be handed on.
bool IsoEntryReader::Flush() {
  return Closed() ? Fail(ErrorCode::kBadArgument, false) : true;
}

// Lets go of the image (closed with the last of its users).
bool IsoEntryReader::Close() {
  if (Closed()) return Fail(ErrorCode::kBadArgument, false);
  image_.reset();
  return true;
}

}  // namespace veskfs
