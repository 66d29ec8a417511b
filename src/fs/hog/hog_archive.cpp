#include "fs/hog/hog_archive.h"

#include <memory>

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

constexpr size_t kSignatureBytes = 3;
constexpr size_t kRecordBytes = 17;
constexpr size_t kNameBytes = 12;  // and a NUL
// The file is read in windows of this many bytes: the records of small files
// lie close together, and one read then serves many of them.
constexpr uint64_t kWindowBytes = 64 * 1024;

// Record by record: each is at least 17 bytes further on, so the walk is as
// long as the file. A record cut off by the end is damage; a file whose data
// run past the end is listed damaged, and is the last.
ArchiveStatus ParseHog(FlatTable& table) {
  unsigned char signature[kSignatureBytes];
  const ArchiveStatus read = table.ReadHeader(signature, sizeof signature, {"DHF"});
  if (read != ArchiveStatus::kOk) return read;
  const ByteSource& archive = table.archive();
  std::unique_ptr<unsigned char[]> window(new unsigned char[kWindowBytes]);
  uint64_t windowStart = 0, windowBytes = 0;  // the bytes window holds
  for (uint64_t at = kSignatureBytes; at < archive.size();) {
    if (archive.size() - at < kRecordBytes) return ArchiveStatus::kCorrupt;
    if (at < windowStart || at + kRecordBytes > windowStart + windowBytes) {
      const uint64_t left = archive.size() - at;
      windowStart = at;
      windowBytes = left < kWindowBytes ? left : kWindowBytes;
      if (!archive.ReadExact(window.get(), windowBytes, at)) return ArchiveStatus::kIoError;
    }
    const unsigned char* record = window.get() + (at - windowStart);
    const uint32_t size = Get32(record + kRecordBytes - 4);
    at += kRecordBytes;
    const std::string_view name(reinterpret_cast<const char*>(record), kNameBytes);
    const ArchiveStatus added = table.AddFile(name, at, size);
    if (added != ArchiveStatus::kOk) return added;
    at += size;
  }
  return ArchiveStatus::kOk;
}

}  // namespace

std::unique_ptr<IFileSystem> OpenHogBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParseHog, status);
}

}  // namespace veskfs
