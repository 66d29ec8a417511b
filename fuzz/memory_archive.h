// An archive mounted from memory through a memory byte source, so that a
// target reads fuzz input where it lies (out-of-bounds reads show as such) and
// writes nothing to disk. The source is watched: once the file system and every
// file opened in it are gone, nothing may still hold it.
#ifndef VESKFS_FUZZ_MEMORY_ARCHIVE_H
#define VESKFS_FUZZ_MEMORY_ARCHIVE_H

#include <cstddef>
#include <memory>

#include "fs/byte_source.h"
#include "fs/zip/zip_file_system.h"

namespace veskfs::fuzz {

class MemoryArchive {
 public:
  // The archive in the size bytes at data, which stay put until Released().
  std::unique_ptr<IFileSystem> Mount(const void* data, size_t size, ZipStatus* status) {
    auto source = std::make_shared<MemorySource>(data, size);
    source_ = source;
    return OpenZipBackend(std::move(source), status);
  }
  bool Released() const { return source_.expired(); }

 private:
  std::weak_ptr<const ByteSource> source_;
};

}  // namespace veskfs::fuzz

#endif  // VESKFS_FUZZ_MEMORY_ARCHIVE_H
