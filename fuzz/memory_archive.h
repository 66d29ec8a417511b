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

inline ErrorCode MemoryOpen(const platform::PathUnit*, platform::FileHandle* file) {
  ++gOpenFiles;
  *file = 1;
  return ErrorCode::kNone;
}
inline ErrorCode MemorySize(platform::FileHandle, int64_t* size) {
  *size = static_cast<int64_t>(gArchive.size());
  return ErrorCode::kNone;
}
inline ErrorCode MemoryReadAt(platform::FileHandle, void* buffer, uint32_t count, uint64_t offset,
                              uint32_t* done) {
  *done = 0;
  if (offset >= gArchive.size()) return ErrorCode::kNone;
  const uint64_t left = gArchive.size() - offset;
  *done = left < count ? static_cast<uint32_t>(left) : count;
  std::memcpy(buffer, gArchive.data() + offset, *done);
  return ErrorCode::kNone;
}
inline ErrorCode MemoryClose(platform::FileHandle) {
  --gOpenFiles;
  return ErrorCode::kNone;
}

inline void UseMemoryArchive() {
  platform::Syscalls& os = platform::Calls();
  os.openFile = MemoryOpen;
  os.fileSize = MemorySize;
  os.readAt = MemoryReadAt;
  os.closeFile = MemoryClose;
}

}  // namespace veskfs::fuzz

#endif  // VESKFS_FUZZ_MEMORY_ARCHIVE_H
