#include "fs/slb/slb_archive.h"

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kRecordBytes = 72;
constexpr size_t kNameBytes = 63;  // after the leading '\'

ArchiveStatus ParseSlb(FlatTable& table) {
  unsigned char header[kHeaderBytes];
  const ArchiveStatus read = table.ReadHeader(header, sizeof header);
  if (read != ArchiveStatus::kOk) return read;
  const uint32_t count = Get32(header + 4);
  const uint32_t tableOffset = Get32(header + 8);
  const ByteSource& archive = table.archive();
  if (Get32(header) != 0 || count == 0 || tableOffset == 0 || tableOffset >= archive.size())
    return ArchiveStatus::kNotArchive;
  unsigned char first = 0;
  if (!archive.ReadExact(&first, 1, tableOffset)) return ArchiveStatus::kIoError;
  if (first != '\\') return ArchiveStatus::kNotArchive;
  std::unique_ptr<unsigned char[]> records;
  const ArchiveStatus status = table.ReadTable(tableOffset, count, kRecordBytes, &records);
  if (status != ArchiveStatus::kOk) return status;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* p = records.get() + static_cast<size_t>(i) * kRecordBytes;
    if (p[0] != '\\') return ArchiveStatus::kCorrupt;
    const std::string_view name(reinterpret_cast<const char*>(p + 1), kNameBytes);
    const ArchiveStatus added = table.AddFile(name, Get32(p + 64), Get32(p + 68));
    if (added != ArchiveStatus::kOk) return added;
  }
  return ArchiveStatus::kOk;
}

}  // namespace

std::unique_ptr<IFileSystem> OpenSlbBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParseSlb, status);
}

}  // namespace veskfs
