#include "fs/wad/wad_archive.h"

#include <cstring>

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kRecordBytes = 16;
constexpr size_t kNameBytes = 8;

ArchiveStatus ParseWad(FlatTable& table) {
  unsigned char header[kHeaderBytes];
  const ArchiveStatus read = table.ReadHeader(header, sizeof header);
  if (read != ArchiveStatus::kOk) return read;
  if (std::memcmp(header, "IWAD", 4) != 0 && std::memcmp(header, "PWAD", 4) != 0)
    return ArchiveStatus::kNotArchive;
  const uint32_t count = Get32(header + 4);
  std::unique_ptr<unsigned char[]> records;
  const ArchiveStatus status = table.ReadTable(Get32(header + 8), count, kRecordBytes, &records);
  if (status != ArchiveStatus::kOk) return status;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* p = records.get() + static_cast<size_t>(i) * kRecordBytes;
    const std::string_view name(reinterpret_cast<const char*>(p + 8), kNameBytes);
    const ArchiveStatus added = table.AddFile(name, Get32(p), Get32(p + 4));
    if (added != ArchiveStatus::kOk) return added;
  }
  return ArchiveStatus::kOk;
}

}  // namespace

std::unique_ptr<IFileSystem> OpenWadBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParseWad, status);
}

}  // namespace veskfs
