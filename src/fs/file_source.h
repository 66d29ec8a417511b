// A byte source over a file of the OS, opened for reading for the source's
// life.
#ifndef VESKFS_FS_FILE_SOURCE_H
#define VESKFS_FS_FILE_SOURCE_H

#include <memory>

#include "fs/byte_source.h"

namespace veskfs {

// The file at path (UTF-8, '/' or '\' separators) as a byte source of the
// length it has now. Null, the last error set to the system's reason, when it
// cannot be opened or measured (a directory opens as nothing); path may be
// null.
std::shared_ptr<const ByteSource> OpenFileSource(const char* path);

}  // namespace veskfs

#endif  // VESKFS_FS_FILE_SOURCE_H
