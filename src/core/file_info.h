// FileInfo: what is known of one entry, the library's form of veskfsInfo.
// Filled by the OS layer and by every backend; the exported functions
// copy it out field by field.
#ifndef VESKFS_CORE_FILE_INFO_H
#define VESKFS_CORE_FILE_INFO_H

#include <cstdint>

#include "veskfs.h"

namespace veskfs {

enum class FileType : int32_t {
  kMissing = VESKFS_TYPE_MISSING,
  kFile = VESKFS_TYPE_FILE,
  kDirectory = VESKFS_TYPE_DIRECTORY,
  kOther = VESKFS_TYPE_OTHER,  // device, FIFO, socket
};

// Bits of FileInfo::flags.
constexpr int32_t kInfoReadOnly = VESKFS_INFO_READ_ONLY;
constexpr int32_t kInfoLink = VESKFS_INFO_LINK;

struct FileInfo {
  int64_t size = 0;      // bytes; 0 for a directory or a missing entry
  int64_t modified = 0;  // seconds since 1970-01-01 00:00 UTC
  FileType type = FileType::kMissing;
  int32_t flags = 0;  // kInfoReadOnly, kInfoLink
};

// Hosts in any language lay the record out as the header does, on every build.
static_assert(sizeof(veskfsInfo) == 24, "veskfsInfo is 24 bytes without padding");

// The public form, field by field.
inline void CopyInfo(const FileInfo& from, veskfsInfo* to) {
  to->size = from.size;
  to->modified = from.modified;
  to->type = static_cast<int32_t>(from.type);
  to->flags = from.flags;
}

}  // namespace veskfs

#endif  // VESKFS_CORE_FILE_INFO_H
