// The archive formats a mount recognises, each by its own bytes (a signature,
// an end record), never by the file's name.
#ifndef VESKFS_MOUNT_ARCHIVE_FORMATS_H
#define VESKFS_MOUNT_ARCHIVE_FORMATS_H

#include <memory>

#include "fs/byte_source.h"
#include "fs/file_system.h"

namespace veskfs {

// One format: its name as the tool prints it, and how to open it. open returns
// the archive's file system; or null with *recognised false, nothing set, when
// the bytes are not of this format; or null with *recognised true and the
// last error set when they are, but damaged or of a form not read.
struct ArchiveFormat {
  const char* name;
  std::unique_ptr<IFileSystem> (*open)(std::shared_ptr<const ByteSource> source, bool* recognised);
};

// The formats in the order they are tried: a format whose signature sits at
// a fixed offset goes before one found by searching (zip's end record), so
// that a file of one format that happens to hold another's signature later
// on is read as what it starts as.
extern const ArchiveFormat kArchiveFormats[];
extern const size_t kArchiveFormatCount;

// The archive source holds, by the first format that recognises it; null with
// the last error set when none does (not a directory: a file, but no archive)
// or when the one that does cannot read it. *format (may be null) is set to
// the format's entry on success.
std::unique_ptr<IFileSystem> OpenArchive(std::shared_ptr<const ByteSource> source,
                                         const ArchiveFormat** format = nullptr);

}  // namespace veskfs

#endif  // VESKFS_MOUNT_ARCHIVE_FORMATS_H
