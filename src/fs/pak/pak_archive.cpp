/*
 * Checks a PACK header and turns its two numbers into a record layout, which the shared
 * flat-archive code calls back for through ParsePak.
 */
#include "fs/pak/pak_archive.h"

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

ArchiveStatus ParsePak(FlatTable& table) {
  unsigned char header[12];
  const ArchiveStatus read = table.ReadHeader(header, sizeof header, {"PACK"});
  if (read != ArchiveStatus::kOk) return read;
  // The table's length is in bytes: whole records of 64.
  const uint32_t tableBytes = Get32(header + 8);
  if (tableBytes % 64 != 0) return ArchiveStatus::kCorrupt;
  // A length of 640 gives 10 records, 0 gives none; in each, the name fills bytes 0 to 55, the
  // offset starts at 56 and the size at 60.
  return AddRecords(table, Get32(header + 4), tableBytes / 64, {64, 0, 56, '\0', 56, 60});
}

}  // namespace

std::unique_ptr<IFileSystem> OpenPakBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParsePak, status);
}

}  // namespace veskfs
