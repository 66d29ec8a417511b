#include "mount/mounted_file_source.h"

#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "core/error.h"
#include "fs/reader_source.h"
#include "mount/mount_table.h"

namespace veskfs {

std::shared_ptr<const ByteSource> OpenMountedFileSource(const PathString& veskPath, bool* mounted) {
  std::unique_ptr<IFile> file;
  {
    std::shared_lock<TableLock> look(MountTableLock());
    std::string_view rest;  // a tail of veskPath, and so NUL-terminated
    const MountEntry* entry = SelectMount(FindMountTable(), veskPath, &rest);
    *mounted = entry != nullptr;
    if (entry == nullptr) return nullptr;
    // "app:" names the mount's directory itself.
    if (rest.empty()) return Fail(ErrorCode::kIsADirectory, nullptr);
    file.reset(entry->backend->CreateFile(rest.data(), 0));
    if (!file) return nullptr;  // the mount said why
  }
  return SourceOfFile(std::move(file));
}

}  // namespace veskfs
