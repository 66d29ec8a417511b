#include "fs/zip/zip_directory_end.h"

#include <memory>

#include "fs/zip/zip_bytes.h"

namespace veskfs {
namespace {

using namespace zip;

// The end record sits in the last 22 bytes plus at most a 65,535-byte comment.
constexpr uint64_t kLongestTail = kEndRecordBytes + 0xFFFF;

// Where the end record starts in the file, and its bytes. Searched backwards:
// the last record whose comment fits in the file is the archive's.
ZipStatus FindEndRecord(const ByteSource& archive, uint64_t* at, unsigned char record[]) {
  const uint64_t fileSize = archive.size();
  if (fileSize < kEndRecordBytes) return ZipStatus::kNotArchive;
  const uint64_t tailBytes = fileSize < kLongestTail ? fileSize : kLongestTail;
  const uint64_t tailStart = fileSize - tailBytes;
  std::unique_ptr<unsigned char[]> tail(new unsigned char[tailBytes]);
  if (!archive.ReadExact(tail.get(), tailBytes, tailStart)) return ZipStatus::kIoError;
  for (uint64_t i = tailBytes - kEndRecordBytes + 1; i-- > 0;) {
    const unsigned char* p = tail.get() + i;
    if (Get32(p) != kEndRecord) continue;
    if (Get16(p + 20) > tailBytes - kEndRecordBytes - i) continue;  // its comment runs past the end
    *at = tailStart + i;
    for (uint32_t k = 0; k < kEndRecordBytes; ++k) record[k] = p[k];
    return ZipStatus::kOk;
  }
  return ZipStatus::kNotArchive;
}

}  // namespace

ZipStatus FindZipDirectory(const ByteSource& archive, ZipDirectoryPlace* place) {
  unsigned char end[kEndRecordBytes];
  uint64_t endAt = 0;
  const ZipStatus found = FindEndRecord(archive, &endAt, end);
  if (found != ZipStatus::kOk) return found;

  uint32_t disk = Get16(end + 4);
  uint32_t directoryDisk = Get16(end + 6);
  uint64_t entries = Get16(end + 10);
  uint64_t size = Get32(end + 12);
  uint64_t offset = Get32(end + 16);
  // The directory ends where the record after it starts.
  uint64_t directoryEnd = endAt;
  place->zip64 = false;

  unsigned char locator[kZip64LocatorBytes];
  if (endAt >= kZip64LocatorBytes) {
    const uint64_t locatorAt = endAt - kZip64LocatorBytes;
    if (!archive.ReadExact(locator, kZip64LocatorBytes, locatorAt)) return ZipStatus::kIoError;
    if (Get32(locator) == kZip64Locator) {
      // The record's offset may be shifted like every other: when it is not
      // where the locator says, it is looked for right before the locator.
      unsigned char record[kZip64EndRecordBytes];
      uint64_t at = Get64(locator + 8);
      bool found = false;
      for (int attempt = 0; attempt < 2 && !found; ++attempt) {
        if (attempt == 1) {
          if (locatorAt < kZip64EndRecordBytes) break;
          at = locatorAt - kZip64EndRecordBytes;
        }
        if (at > locatorAt || locatorAt - at < kZip64EndRecordBytes) continue;
        if (!archive.ReadExact(record, kZip64EndRecordBytes, at)) return ZipStatus::kIoError;
        found = Get32(record) == kZip64EndRecord;
      }
      if (!found) return ZipStatus::kCorrupt;
      disk = Get32(record + 16);
      directoryDisk = Get32(record + 20);
      entries = Get64(record + 32);
      size = Get64(record + 40);
      offset = Get64(record + 48);
      directoryEnd = at;
      place->zip64 = true;
    }
  }
  if (disk != 0 || directoryDisk != 0) return ZipStatus::kNotSupported;  // a split archive
  if (size > directoryEnd) return ZipStatus::kCorrupt;
  place->size = size;
  place->entries = entries;
  // Where the archive says the directory is, when a central header is there;
  // else where it must be, right before the records that end the file, the
  // difference being bytes put in front of the archive.
  if (offset <= directoryEnd && size <= directoryEnd - offset) {
    unsigned char signature[4];
    if (size == 0) {
      place->offset = offset;
      place->shift = 0;
      return ZipStatus::kOk;
    }
    if (!archive.ReadExact(signature, 4, offset)) return ZipStatus::kIoError;
    if (Get32(signature) == kCentralHeader) {
      place->offset = offset;
      place->shift = 0;
      return ZipStatus::kOk;
    }
  }
  const uint64_t start = directoryEnd - size;
  if (offset > start) return ZipStatus::kCorrupt;
  place->offset = start;
  place->shift = start - offset;
  return ZipStatus::kOk;
}

}  // namespace veskfs
