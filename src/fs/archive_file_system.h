// ArchiveFileSystem: an archive as a read-only directory tree, over its index
// (fs/archive_index.h). Mounting reads the format's table only; entries are
// read when opened, by the format (OpenEntry). No mode but reading opens a
// file. It keeps no state that its calls change, so threads may use one at
// once.
#ifndef VESKFS_FS_ARCHIVE_FILE_SYSTEM_H
#define VESKFS_FS_ARCHIVE_FILE_SYSTEM_H

#include <memory>
#include <string_view>

#include "fs/archive_index.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"

namespace veskfs {

class ArchiveFileSystem : public IFileSystem {
 public:
  ArchiveFileSystem(std::shared_ptr<const ByteSource> archive,
                    std::shared_ptr<const ArchiveIndex> index)
      : archive_(std::move(archive)), index_(std::move(index)) {}

  IFile* CreateFile(const char* path, int32_t mode) final;
  IFileEnum* CreateEnum(const char* path) final;
  bool IsFileExist(const char* path, uint8_t* exists) final;
  bool IsDirectoryExist(const char* path, uint8_t* exists) final;
  bool Stat(const char* path, FileInfo* info) final;

  const std::shared_ptr<const ByteSource>& archive() const { return archive_; }

 protected:
  const ArchiveIndex& archive_index() const { return *index_; }

 private:
  // A reader of entry, a file of the index; null with the last error set
  // when it cannot be opened.
  virtual IFile* OpenEntry(const ArchiveEntry& entry) = 0;

  // What a path names: is it the top directory, an entry, or nothing.
  struct Target {
    bool top = false;
    const ArchiveEntry* entry = nullptr;
    bool IsDirectory() const { return top || (entry != nullptr && entry->IsDirectory()); }
  };
  Target Locate(std::string_view path) const;

  const std::shared_ptr<const ByteSource> archive_;
  const std::shared_ptr<const ArchiveIndex> index_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ARCHIVE_FILE_SYSTEM_H
