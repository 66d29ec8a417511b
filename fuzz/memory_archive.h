// An archive held in memory behind the platform table's positional file
// calls, so that a target mounts fuzz input without writing it to disk. Every
// path opens the one archive.
#ifndef VESKFS_FUZZ_MEMORY_ARCHIVE_H
#define VESKFS_FUZZ_MEMORY_ARCHIVE_H

#include <cstring>
#include <string>

#include "os/os.h"

namespace veskfs::fuzz {

inline std::string gArchive;
inline int gOpenFiles = 0;

inline platform::FileHandle MemoryOpen(const platform::PathUnit*) {
  ++gOpenFiles;
  return 1;
}
inline int64_t MemorySize(platform::FileHandle) {
  return static_cast<int64_t>(gArchive.size());
}
inline int64_t MemoryReadAt(platform::FileHandle, void* buffer, uint32_t count, uint64_t offset) {
  if (offset >= gArchive.size()) return 0;
  const uint64_t left = gArchive.size() - offset;
  const uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
  std::memcpy(buffer, gArchive.data() + offset, n);
  return n;
}
inline int MemoryClose(platform::FileHandle) {
  --gOpenFiles;
  return 0;
}

inline void UseMemoryArchive() {
  platform::Calls& os = platform::calls();
  os.openFile = MemoryOpen;
  os.fileSize = MemorySize;
  os.readAt = MemoryReadAt;
  os.closeFile = MemoryClose;
}

}  // namespace veskfs::fuzz

#endif  // VESKFS_FUZZ_MEMORY_ARCHIVE_H
