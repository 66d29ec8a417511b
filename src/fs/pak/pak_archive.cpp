#include "fs/pak/pak_archive.h"

#include <cstring>

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kRecordBytes = 64;
constexpr size_t kNameBytes = 56;

ArchiveStatus ParsePak(FlatTable& table) {
  unsigned char header[kHeaderBytes];
  const ArchiveStatus read = table.ReadHeader(header, sizeof header);
  if (read != ArchiveStatus::kOk) return read;
  if (std::memcmp(header, "PACK", 4) != 0) return ArchiveStatus::kNotArchive;
  const uint32_t tableOffset = Get32(header + 4);
  const uint32_t tableBytes = Get32(header + 8);
  if (tableBytes % kRecordBytes != 0) return ArchiveStatus::kCorrupt;
  std::unique_ptr<unsigned char[]> records;
  const uint32_t count = tableBytes / kRecordBytes;
  const ArchiveStatus status = table.ReadTable(tableOffset, count, kRecordBytes, &records);
  if (status != ArchiveStatus::kOk) return status;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* p = records.get() + i * kRecordBytes;
    const std::string_view name(reinterpret_cast<const char*>(p), kNameBytes);
    const ArchiveStatus added = table.AddFile(name, Get32(p + 56), Get32(p + 60));
    if (added != ArchiveStatus::kOk) return added;
  }
  return ArchiveStatus::kOk;
}

}  // namespace

std::unique_ptr<IFileSystem> OpenPakBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParsePak, status);
}

}  // namespace veskfs
