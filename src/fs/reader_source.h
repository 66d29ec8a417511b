// An open file as a byte source: each read seeks the file and reads it, one
// read at a time (the file has one position). For a file whose bytes are made
// as they are read, a deflated entry of an archive: an archive inside it is
// read through the entry's own reader and its seeks.
#ifndef VESKFS_FS_READER_SOURCE_H
#define VESKFS_FS_READER_SOURCE_H

#include <memory>

#include "fs/byte_source.h"
#include "fs/file_system.h"

namespace veskfs {

// file (open for reading) as a source of the size it has now: its stored
// bytes when it has them (IFile::StoredBytes), else reads through file. Null,
// the last error set, when its size cannot be had. May throw std::bad_alloc,
// file then closed.
std::shared_ptr<const ByteSource> SourceOfFile(std::unique_ptr<IFile> file);

}  // namespace veskfs

#endif  // VESKFS_FS_READER_SOURCE_H
