/*
 * Supplies the shared flat-archive opener with a parser that reads the 12-byte header and hands
 * the lump table's place and layout to AddRecords.
 */
#include "fs/wad/wad_archive.h"

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

ArchiveStatus ParseWad(FlatTable& table) {
  unsigned char header[12];
  const ArchiveStatus read = table.ReadHeader(header, sizeof header, {"IWAD", "PWAD"});
  if (read != ArchiveStatus::kOk) return read;
  // The header holds the count at byte 4 and the table's offset at byte 8; the offset goes first
  // here.
  return AddRecords(table, Get32(header + 8), Get32(header + 4), {16, 8, 8, '\0', 0, 4});
}

}  // namespace

std::unique_ptr<IFileSystem> OpenWadBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParseWad, status);
}

}  // namespace veskfs
