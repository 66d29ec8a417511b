// The layout of an ISO 9660 image: descriptors, directory records, flags.
// Numbers are recorded twice, little-endian then big-endian; the
// little-endian half (fs/little_endian.h) is the one read.
#ifndef VESKFS_FS_ISO9660_ISO_BYTES_H
#define VESKFS_FS_ISO9660_ISO_BYTES_H

#include <cstdint>

#include "fs/little_endian.h"

namespace veskfs::iso {

// Volume descriptors are one 2048-byte sector each, from sector 16 on, each
// with "CD001" after its type byte.
constexpr uint32_t kSectorBytes = 2048;
constexpr uint64_t kFirstDescriptor = 16 * kSectorBytes;
constexpr char kStandardId[] = "CD001";

constexpr unsigned char kPrimaryVolume = 1;
constexpr unsigned char kSupplementaryVolume = 2;
constexpr unsigned char kTerminator = 255;

// Offsets in a volume descriptor.
constexpr uint32_t kEscapeSequences = 88;  // a supplementary volume's character set
constexpr uint32_t kBlockBytesField = 128;
constexpr uint32_t kRootRecord = 156;

// A directory record: its fixed part, then the name, a pad byte when the
// name's length is even, then the system use area.
constexpr uint32_t kRecordBytes = 33;
constexpr uint32_t kRecordLength = 0;
constexpr uint32_t kAttributeBlocks = 1;  // an extended attribute record before the data
constexpr uint32_t kExtent = 2;
constexpr uint32_t kDataLength = 10;
constexpr uint32_t kRecorded = 18;  // 7 bytes: years since 1900, month, day, h, m, s, zone
constexpr uint32_t kFileFlags = 25;
constexpr uint32_t kUnitSize = 26;  // interleaving, with the gap that follows
constexpr uint32_t kInterleaveGap = 27;
constexpr uint32_t kNameLength = 32;
constexpr uint32_t kName = 33;

constexpr unsigned char kFlagDirectory = 0x02;
constexpr unsigned char kFlagAssociated = 0x04;
constexpr unsigned char kFlagMultiExtent = 0x80;

}  // namespace veskfs::iso

#endif  // VESKFS_FS_ISO9660_ISO_BYTES_H
