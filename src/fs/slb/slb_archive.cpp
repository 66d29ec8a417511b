/*
 * Recognises the format from a 12-byte header and one byte of the table, then leaves the records
 * to AddRecords; OpenFlatArchive is given ParseSlb as its parser.
 */
#include "fs/slb/slb_archive.h"

#include "fs/flat_archive.h"
#include "fs/little_endian.h"

namespace veskfs {
namespace {

ArchiveStatus ParseSlb(FlatTable& table) {
  unsigned char header[12];
  const ArchiveStatus read = table.ReadHeader(header, sizeof header);
  if (read != ArchiveStatus::kOk) return read;
  const uint32_t count = Get32(header + 4);
  const uint32_t tableOffset = Get32(header + 8);
  const ByteSource& archive = table.archive();
  // There is no signature, so implausible fields mean another format, not a damaged archive.
  if (Get32(header) != 0 || count == 0 || tableOffset == 0 || tableOffset >= archive.size())
    return ArchiveStatus::kNotArchive;
  // tableOffset is below the size, so this byte lies inside the source and a failed read is an I/O
  // error.
  unsigned char first = 0;
  if (!archive.ReadExact(&first, 1, tableOffset)) return ArchiveStatus::kIoError;
  if (first != '\\') return ArchiveStatus::kNotArchive;
  // Names of 62 bytes and a NUL after the leading '\'.
  return AddRecords(table, tableOffset, count, {72, 1, 62, '\0', 64, 68, '\\'});
}

}  // namespace

std::unique_ptr<IFileSystem> OpenSlbBackend(std::shared_ptr<const ByteSource> source,
                                            ArchiveStatus* status) {
  return OpenFlatArchive(std::move(source), ParseSlb, status);
}

}  // namespace veskfs
