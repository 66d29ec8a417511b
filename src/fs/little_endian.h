// Little-endian fields of the archive formats, read from bytes already in
// memory.
#ifndef VESKFS_FS_LITTLE_ENDIAN_H
#define VESKFS_FS_LITTLE_ENDIAN_H

#include <cstdint>

namespace veskfs {

inline uint16_t Get16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const unsigned char* p) {
  return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

}  // namespace veskfs

#endif  // VESKFS_FS_LITTLE_ENDIAN_H
