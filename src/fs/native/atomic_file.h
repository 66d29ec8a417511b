// AtomicFile: a file written whole beside its target and put in the target's
// place in one step when it is closed, so that the target is always either
// what it was or everything written (a game's save is never half-written).
//
// The writes go to a temporary file in the target's directory, named after
// the target (TemporaryName). Close flushes it, makes it durable and replaces
// the target with it (platform replaceFile); a failed write, flush, sync or
// replace removes the temporary and leaves the target as it was. Dropped
// without Close (veskfsCloseFile), the file commits the same way, unless a
// write failed. A crash or a kill before the replace leaves the old target and
// a temporary that nothing opens as data: the next atomic open of the same
// target removes it.
#ifndef VESKFS_FS_NATIVE_ATOMIC_FILE_H
#define VESKFS_FS_NATIVE_ATOMIC_FILE_H

#include <cstdint>
#include <memory>

#include "fs/file_system.h"
#include "fs/native/native_file.h"
#include "os/os_path.h"

namespace veskfs {

// The temporary of the target at full path (in the OS's form): ".NAME.veskfs-save"
// in the same directory.
OsString TemporaryName(const platform::PathUnit* full, size_t length);

class AtomicFile final : public IFile {
 public:
  AtomicFile(std::unique_ptr<NativeFile> temporary, OsString temporaryPath, OsString target)
      : file_(std::move(temporary)),
        temporaryPath_(std::move(temporaryPath)),
        target_(std::move(target)) {}
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() override;

  uint32_t Read(void* buffer, uint32_t count) override { return file_->Read(buffer, count); }
  uint32_t Write(const void* buffer, uint32_t count) override {
    const uint32_t written = file_->Write(buffer, count);
    if (written < count) failed_ = true;
    return written;
  }
  int32_t Tell() override { return file_->Tell(); }
  int32_t Seek(int32_t offset, int32_t origin) override { return file_->Seek(offset, origin); }
  int64_t Tell64() override { return file_->Tell64(); }
  int32_t Seek64(int64_t offset, int32_t origin) override { return file_->Seek64(offset, origin); }
  int64_t Size() override { return file_->Size(); }
  int32_t AtEnd() override { return file_->AtEnd(); }
  bool Resize(uint32_t size) override { return file_->Resize(size); }
  bool Flush() override { return Kept(file_->Flush()); }
  bool Sync() override { return Kept(file_->Sync()); }
  bool Truncate(int64_t size) override { return file_->Truncate(size); }
  // Commits: the target replaced by everything written, or, on any failure,
  // left as it was.
  bool Close() override;

 private:
  // A flush or sync that failed dooms the commit.
  bool Kept(bool ok) {
    if (!ok) failed_ = true;
    return ok;
  }
  // Removes the temporary, the thread's last error left as it was.
  void Discard();

  std::unique_ptr<NativeFile> file_;
  const OsString temporaryPath_;
  const OsString target_;
  bool failed_ = false;  // a write, flush or sync failed: nothing is committed
  bool closed_ = false;
};

}  // namespace veskfs

#endif  // VESKFS_FS_NATIVE_ATOMIC_FILE_H
