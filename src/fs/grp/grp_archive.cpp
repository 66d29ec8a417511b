#include "fs/grp/grp_archive.h"

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

// The names are DOS names, which hold no space: the first one ends the name.
ArchiveStatus ParseGrp(FlatTable& table) {
  unsigned char header[16];
  const ArchiveStatus read = table.ReadHeader(header, sizeof header, {"KenSilverman"});
  if (read != ArchiveStatus::kOk) return read;
  return AddRecords(table, sizeof header, Get32(header + 12), {16, 0, 12, ' ', -1, 12});
}

}  // namespace

std::unique_ptr<IFileSystem> OpenGrpBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParseGrp, status);
}

}  // namespace veskfs
