#include "fs/grp/grp_archive.h"

#include <cstring>

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

constexpr size_t kHeaderBytes = 16;
constexpr size_t kRecordBytes = 16;
constexpr size_t kNameBytes = 12;

// The names are DOS names, which hold no space: the first one ends the name.
ArchiveStatus ParseGrp(FlatTable& table) {
  unsigned char header[kHeaderBytes];
  const ArchiveStatus read = table.ReadHeader(header, sizeof header);
  if (read != ArchiveStatus::kOk) return read;
  if (std::memcmp(header, "KenSilverman", 12) != 0) return ArchiveStatus::kNotArchive;
  return AddPackedFiles(table, kHeaderBytes, Get32(header + 12), kRecordBytes, kNameBytes, ' ');
}

}  // namespace

std::unique_ptr<IFileSystem> OpenGrpBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParseGrp, status);
}

}  // namespace veskfs
