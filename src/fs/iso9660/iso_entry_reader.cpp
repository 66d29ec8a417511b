#include "fs/iso9660/iso_entry_reader.h"

#include <algorithm>

#include "core/error.h"
#include "fs/slice_source.h"

namespace veskfs {

IsoEntryReader::IsoEntryReader(std::shared_ptr<const ByteSource> image, const IsoIndex& index,
                               const IsoEntry& entry)
    : ArchiveEntryFile(std::move(image), entry.size),
      extents_(index.Extents(entry), index.Extents(entry) + entry.count) {}

// A null buffer with a count reads nothing, as a file's stream would not be
// asked to.
uint32_t IsoEntryReader::Read(void* buffer, uint32_t count) {
  if (Closed()) return Fail(ErrorCode::kBadArgument, 0u);
  if (buffer == nullptr || count == 0) return 0;
  const uint32_t wanted = ReadableAt(count);
  if (wanted == 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  // The extent that holds the position, then the ones after it.
  uint64_t start = 0;
  uint32_t done = 0;
  for (const IsoExtent& extent : extents_) {
    if (done == wanted) break;
    const uint64_t at = Position() + done;
    if (at >= start + extent.size) {
      start += extent.size;
      continue;
    }
    const uint64_t inside = at - start;
    const uint64_t piece = std::min<uint64_t>(extent.size - inside, wanted - done);
    if (!archive().ReadExact(out + done, piece, extent.offset + inside)) {
      Fail(ErrorCode::kIo, 0u);
      break;
    }
    done += static_cast<uint32_t>(piece);
    start += extent.size;
  }
  // A read that failed on the way has not met the end.
  Advance(done, done == wanted ? count : done);
  return done;
}

std::shared_ptr<const ByteSource> IsoEntryReader::StoredBytes() {
  if (Closed() || extents_.size() != 1) return nullptr;
  return std::make_shared<SliceSource>(archiveSource(), extents_[0].offset, size());
}

}  // namespace veskfs
