#include "backend/native_file.h"

#include <cstdint>

#include "backend/error.h"
#include "platform/platform.h"

namespace veskfs {

NativeFile::~NativeFile() {
  if (stream_ != nullptr) platform::calls().closeStream(stream_);
}

// A null buffer with a count would crash the runtime's fread/fwrite; it reads
// and writes nothing instead.
uint32_t NativeFile::Read(void* buffer, uint32_t count) {
  if (buffer == nullptr || count == 0) return 0;
  return static_cast<uint32_t>(platform::calls().readStream(buffer, 1, count, stream_));
}

uint32_t NativeFile::Write(const void* buffer, uint32_t count) {
  if (buffer == nullptr || count == 0) return 0;
  return static_cast<uint32_t>(platform::calls().writeStream(buffer, 1, count, stream_));
}

// Positions are 32-bit. One at or past 2 GiB cannot be told and gives -1, never
// a wrapped number that would look like a valid position.
int32_t NativeFile::Tell() {
  const int64_t position = platform::calls().tellStream(stream_);
  if (position < 0 || position > INT32_MAX) return -1;
  return static_cast<int32_t>(position);
}

int32_t NativeFile::Seek(int32_t offset, int32_t origin) {
  return platform::calls().seekStream(stream_, offset, origin);
}

int64_t NativeFile::Tell64() {
  const int64_t position = platform::calls().tellStream(stream_);
  if (position < 0) SetErrorFromSystem();
  return position;
}

int32_t NativeFile::Seek64(int64_t offset, int32_t origin) {
  const int result = platform::calls().seekStream(stream_, offset, origin);
  if (result != 0) SetErrorFromSystem();
  return result;
}

int64_t NativeFile::Size() {
  const int64_t size = platform::calls().sizeStream(stream_);
  if (size < 0) SetErrorFromSystem();
  return size;
}

int32_t NativeFile::Error() {
  return platform::calls().eofStream(stream_);
}

bool NativeFile::Resize(uint32_t) {
  return false;
}

}  // namespace veskfs
