// ZipArchiveFile: the one open file behind an archive mount. The index and
// every open entry share it (std::shared_ptr), each reading at offsets of its
// own, so an entry stays readable after its mount is gone.
#ifndef VESKFS_FS_ZIP_ZIP_ARCHIVE_FILE_H
#define VESKFS_FS_ZIP_ZIP_ARCHIVE_FILE_H

#include <cstdint>
#include <memory>

#include "core/error.h"
#include "os/os.h"

namespace veskfs {

// Why an archive could not be mounted or an entry not opened.
enum class ZipStatus {
  kOk,
  kNotFound,      // no such file
  kNotArchive,    // a file, but no end-of-central-directory record
  kCorrupt,       // the record or the table it points to is damaged
  kIoError,       // a read failed
  kNotSupported,  // a form this reader does not read (split archives, encryption, a method)
};

// The library's error code for a status: a damaged archive reads as an I/O
// error, a file that is no archive as not a directory.
ErrorCode ErrorCodeOf(ZipStatus status);

class ZipArchiveFile {
 public:
  // The file at path (UTF-8, '/' or '\' separators), open for reading; null
  // with *status set when it cannot be opened, and the last error set to the
  // system's reason.
  static std::shared_ptr<ZipArchiveFile> Open(const char* path, ZipStatus* status);

  ZipArchiveFile(platform::FileHandle file, uint64_t size) : file_(file), size_(size) {}
  ZipArchiveFile(const ZipArchiveFile&) = delete;
  ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;
  ~ZipArchiveFile();

  uint64_t size() const { return size_; }
  // Exactly count bytes at offset; false when they are not all there or a read
  // fails.
  bool ReadExact(void* buffer, uint64_t count, uint64_t offset) const;

 private:
  const platform::FileHandle file_;
  const uint64_t size_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_ARCHIVE_FILE_H
