/*
 * Opens a DMVL archive by giving OpenFlatArchive a parser that checks the header, then describes
 * the record layout to AddRecords.
 */
#include "fs/mvl/mvl_archive.h"

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

// Names of 12 bytes and a NUL.
ArchiveStatus ParseMvl(FlatTable& table) {
  unsigned char header[8];
  const ArchiveStatus read = table.ReadHeader(header, sizeof header, {"DMVL"});
  if (read != ArchiveStatus::kOk) return read;
  // The count follows the four magic bytes; in a record the size starts at 12 + 1 = 13 and its
  // four bytes end it at 17.
  return AddRecords(table, sizeof header, Get32(header + 4), {17, 0, 12, '\0', -1, 13});
}

}  // namespace

std::unique_ptr<IFileSystem> OpenMvlBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParseMvl, status);
}

}  // namespace veskfs
