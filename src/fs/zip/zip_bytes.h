// The records of the zip format: signatures, sizes, tags and flags.
#ifndef VESKFS_FS_ZIP_ZIP_BYTES_H
#define VESKFS_FS_ZIP_ZIP_BYTES_H

#include <cstdint>

#include "fs/little_endian.h"

namespace veskfs::zip {

using veskfs::Get16;
using veskfs::Get32;
using veskfs::Get64;

// Record signatures.
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndRecord = 0x06054b50;
constexpr uint32_t kZip64EndRecord = 0x06064b50;
constexpr uint32_t kZip64Locator = 0x07064b50;

// Fixed sizes of the records, before their variable parts.
constexpr uint32_t kLocalHeaderBytes = 30;
constexpr uint32_t kCentralHeaderBytes = 46;
constexpr uint32_t kEndRecordBytes = 22;
constexpr uint32_t kZip64EndRecordBytes = 56;
constexpr uint32_t kZip64LocatorBytes = 20;

// Extra field tags.
constexpr uint16_t kZip64Extra = 0x0001;
constexpr uint16_t kUnicodePathExtra = 0x7075;
constexpr uint16_t kTimestampExtra = 0x5455;

// General-purpose flag bits.
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
// LZMA: the data starts with the coder's version (2 bytes) and the size of
// its properties (2 bytes, 5), then the properties, then the LZMA stream.
constexpr uint16_t kMethodLzma = 14;
constexpr uint32_t kLzmaHeaderBytes = 4 + 5;

}  // namespace veskfs::zip

#endif  // VESKFS_FS_ZIP_ZIP_BYTES_H
