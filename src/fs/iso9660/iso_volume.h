// The volume descriptors of an ISO 9660 image: which directory tree to read
// and in what block size.
#ifndef VESKFS_FS_ISO9660_ISO_VOLUME_H
#define VESKFS_FS_ISO9660_ISO_VOLUME_H

#include <cstdint>

#include "core/error.h"
#include "fs/byte_source.h"

namespace veskfs {

// The primary volume's tree, and the Joliet one (a supplementary volume with
// UCS-2 names) when the image has one.
struct IsoVolume {
  struct Tree {
    bool present = false;
    unsigned char root[34] = {};  // the root directory's record
  };
  uint32_t blockBytes = 0;  // 512, 1024 or 2048
  Tree primary;
  Tree joliet;
};

// Reads the descriptors from sector 16 up to the terminator. kNone; or
// kNotADirectory when the image has no "CD001" at sector 16 (not this format);
// kIo when a descriptor is damaged or missing, or a read fails.
ErrorCode ReadIsoVolume(const ByteSource& image, IsoVolume* volume);

}  // namespace veskfs

#endif  // VESKFS_FS_ISO9660_ISO_VOLUME_H
