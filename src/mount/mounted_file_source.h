// A file of a mount as the byte source of an archive mounted from it
// (veskFSMount("dlc:", "app:packs/dlc1.zip", flags)): a stored entry of an
// archive is read in place, a range of the outer archive's source; anything
// else through its own open file (a deflated entry through its reader and
// its checkpoints, a file of a directory through the OS).
#ifndef VESKFS_MOUNT_MOUNTED_FILE_SOURCE_H
#define VESKFS_MOUNT_MOUNTED_FILE_SOURCE_H

#include <memory>

#include "core/text.h"
#include "fs/byte_source.h"

namespace veskfs {

// The file veskPath (normalised; "name:rest") names in the mount of its
// prefix, opened for reading as veskFSCreateStub opens it (layers, case and
// confinement as the mount has them). *mounted says whether a mount has the
// prefix: when none has, null and nothing set. Null, the reason set, when the
// mount has no such file (not found, is a directory ...). The source needs
// nothing of the mount afterwards. Takes the table's lock shared itself.
std::shared_ptr<const ByteSource> OpenMountedFileSource(const PathString& veskPath, bool* mounted);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_MOUNTED_FILE_SOURCE_H
