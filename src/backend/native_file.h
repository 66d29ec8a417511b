// NativeFile: a file of the host file system, open as a C runtime stream. Each
// operation is one call on the stream; nothing is buffered or kept here.
#ifndef VESKFS_BACKEND_NATIVE_FILE_H
#define VESKFS_BACKEND_NATIVE_FILE_H

#include <cstdio>

#include "backend/interfaces.h"

namespace veskfs {

class NativeFile final : public IFile {
 public:
  NativeFile() = default;
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;
  ~NativeFile() override;

  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  int32_t Tell() override;
  int32_t Seek(int32_t offset, int32_t origin) override;
  int64_t Tell64() override;
  int32_t Seek64(int64_t offset, int32_t origin) override;
  int64_t Size() override;
  int32_t Error() override;
  bool Resize(uint32_t size) override;

  // Takes ownership of an open stream; only CreateFile calls it.
  void SetStream(std::FILE* stream) { stream_ = stream; }
  bool HasStream() const { return stream_ != nullptr; }

 private:
  std::FILE* stream_ = nullptr;
};

}  // namespace veskfs

#endif  // VESKFS_BACKEND_NATIVE_FILE_H
