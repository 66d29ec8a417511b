#include "fs/mvl/mvl_archive.h"

#include <cstring>

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

constexpr size_t kHeaderBytes = 8;
constexpr size_t kRecordBytes = 17;
constexpr size_t kNameBytes = 12;  // and a NUL

ArchiveStatus ParseMvl(FlatTable& table) {
  unsigned char header[kHeaderBytes];
  const ArchiveStatus read = table.ReadHeader(header, sizeof header);
  if (read != ArchiveStatus::kOk) return read;
  if (std::memcmp(header, "DMVL", 4) != 0) return ArchiveStatus::kNotArchive;
  return AddPackedFiles(table, kHeaderBytes, Get32(header + 4), kRecordBytes, kNameBytes, '\0');
}

}  // namespace

std::unique_ptr<IFileSystem> OpenMvlBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParseMvl, status);
}

}  // namespace veskfs
