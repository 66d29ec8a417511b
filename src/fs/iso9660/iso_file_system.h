// IsoFileSystem: an ISO 9660 image (a CD or DVD image) as a read-only
// directory tree. Mounting reads the directory tree only (IsoIndex); files are
// read when opened. No mode but reading opens a file. It keeps no state that
// its calls change, so threads may use one at once.
#ifndef VESKFS_FS_ISO9660_ISO_FILE_SYSTEM_H
#define VESKFS_FS_ISO9660_ISO_FILE_SYSTEM_H

#include <memory>
#include <string_view>

#include "core/error.h"
#include "fs/byte_source.h"
#include "fs/file_system.h"
#include "fs/iso9660/iso_index.h"

namespace veskfs {

// A file system over the image in source; or null with *code saying why not
// (as IsoIndex::Build) and the last error set. Files opened in it keep source
// alive.
std::unique_ptr<IFileSystem> OpenIsoBackend(std::shared_ptr<const ByteSource> source,
                                            ErrorCode* code);

class IsoFileSystem final : public IFileSystem {
 public:
  IsoFileSystem(std::shared_ptr<const ByteSource> image, std::shared_ptr<const IsoIndex> index)
      : image_(std::move(image)), index_(std::move(index)) {}

  IFile* CreateFile(const char* path, int32_t mode) override;
  IFileEnum* CreateEnum(const char* path) override;
  bool IsFileExist(const char* path, uint8_t* exists) override;
  bool IsDirectoryExist(const char* path, uint8_t* exists) override;
  bool Stat(const char* path, FileInfo* info) override;

  const IsoIndex& index() const { return *index_; }

 private:
  // The entry a path names (the top for ""), "." and ".." worked out as text;
  // null when it names nothing or a ".." would leave the image.
  const IsoEntry* Locate(std::string_view path) const;

  const std::shared_ptr<const ByteSource> image_;
  const std::shared_ptr<const IsoIndex> index_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ISO9660_ISO_FILE_SYSTEM_H
