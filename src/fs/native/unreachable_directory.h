// The reason given for a directory that could not be reached.
#ifndef VESKFS_FS_NATIVE_UNREACHABLE_DIRECTORY_H
#define VESKFS_FS_NATIVE_UNREACHABLE_DIRECTORY_H

#include "os/os_path.h"

namespace veskfs {

// Sets the thread's last error for a directory path (in the OS's form, '/'
// separators) that the system could not reach for reason, saying "not a
// directory" on every system where a part of it ("file.txt/", "file.txt/x")
// is a file.
void SetErrorOfUnreachableDirectory(const OsString& path, ErrorCode reason);

}  // namespace veskfs

#endif  // VESKFS_FS_NATIVE_UNREACHABLE_DIRECTORY_H
