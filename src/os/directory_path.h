// Making a directory together with the missing ones above it, as a host asks
// for a folder it means to write into.
#ifndef VESKFS_OS_DIRECTORY_PATH_H
#define VESKFS_OS_DIRECTORY_PATH_H

#include <cstddef>

#include "core/error.h"
#include "os/os_path.h"

namespace veskfs {

// Makes the directory at path (the OS's form, '/' separators) and each missing
// one above it, top down, leaving the first `existing` units alone (a root
// known to be there, which the OS may refuse to be asked to make: "C:"). kNone
// when path is a directory afterwards, made now or there before; otherwise
// the first reason a directory could not be made other than its being there
// already (kExists when an entry that is no directory takes path itself).
ErrorCode MakeDirectoryPath(const OsString& path, size_t existing);

}  // namespace veskfs

#endif  // VESKFS_OS_DIRECTORY_PATH_H
