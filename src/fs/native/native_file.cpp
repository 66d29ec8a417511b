#include "fs/native/native_file.h"

#include <cstdint>

#include "os/os.h"

namespace veskfs {

NativeFile::~NativeFile() {
  if (stream_ != nullptr) platform::calls().closeStream(stream_);
}

bool NativeFile::SwitchDirection(Direction next) {
  if (last_ != next && last_ != Direction::kNone &&
      platform::calls().seekStream(stream_, 0, SEEK_CUR) != 0) {
    SetErrorFromSystem();
    WriteOutMayHaveFailed();
    return false;
  }
  last_ = next;
  return true;
}

void NativeFile::WriteFailed() {
  SetErrorFromSystem();
  writeError_ = LastError();
  writeBlocked_ = writeFailed_ = true;
}

void NativeFile::WriteOutMayHaveFailed() {
  if (last_ != Direction::kWrite || platform::calls().errorStream(stream_) == 0) return;
  writeError_ = LastError();
  writeBlocked_ = writeFailed_ = true;
}

bool NativeFile::ReportWriteFailure() const {
  return Fail(writeError_, false);
}

// A null buffer with a count would crash the runtime's fread/fwrite; it reads
// and writes nothing instead. A short read is a failure only when it did not
// stop at the end of the file.
uint32_t NativeFile::Read(void* buffer, uint32_t count) {
  if (count == 0) return 0;
  if (buffer == nullptr || stream_ == nullptr) return Fail(ErrorCode::kBadArgument, 0u);
  if (access_ == Access::kWrite) return Fail(ErrorCode::kBadArgument, 0u);
  if (!SwitchDirection(Direction::kRead)) return 0;
  const platform::Calls& os = platform::calls();
  const auto got = static_cast<uint32_t>(os.readStream(buffer, 1, count, stream_));
  if (got < count && os.eofStream(stream_) == 0) SetErrorFromSystem();
  return got;
}

// After a failed write the runtime still takes bytes into its buffer and
// counts them as written, though they can no longer reach the file: nothing is
// taken until a seek has put the stream at a known place again.
uint32_t NativeFile::Write(const void* buffer, uint32_t count) {
  if (count == 0) return 0;
  if (buffer == nullptr || stream_ == nullptr) return Fail(ErrorCode::kBadArgument, 0u);
  if (access_ == Access::kRead) return Fail(ErrorCode::kBadArgument, 0u);
  if (writeBlocked_) {
    ReportWriteFailure();
    return 0;
  }
  if (!SwitchDirection(Direction::kWrite)) return 0;
  const size_t written = platform::calls().writeStream(buffer, 1, count, stream_);
  if (written != count) WriteFailed();
  return static_cast<uint32_t>(written);
}

// An appending write still in the buffer has no place yet: one runtime counts
// it from where the position stood before the write, not from the end where it
// will land. Once written out, it has its place.
int64_t NativeFile::Position() {
  if (stream_ == nullptr) return -1;
  if (appends_ && last_ == Direction::kWrite && !Flush()) return -1;
  const int64_t position = platform::calls().tellStream(stream_);
  if (position < 0) SetErrorFromSystem();
  return position;
}

// Positions are 32-bit. One at or past 2 GiB cannot be told and gives -1, never
// a wrapped number that would look like a valid position; Tell64 tells it.
int32_t NativeFile::Tell() {
  const int64_t position = Position();
  if (position < 0) return -1;  // Position said why
  if (position > INT32_MAX) return Fail(ErrorCode::kNotSupported, -1);
  return static_cast<int32_t>(position);
}

int64_t NativeFile::Tell64() {
  return Position();
}

// A seek writes out what a write left in the buffer, and after it either
// direction may follow.
int32_t NativeFile::SeekTo(int64_t offset, int32_t origin) {
  if (stream_ == nullptr) return -1;
  const int result = platform::calls().seekStream(stream_, offset, origin);
  if (result != 0) {
    SetErrorFromSystem();
    WriteOutMayHaveFailed();
    return result;
  }
  last_ = Direction::kNone;
  writeBlocked_ = false;
  return 0;
}

int32_t NativeFile::Seek(int32_t offset, int32_t origin) {
  return SeekTo(offset, origin);
}

int32_t NativeFile::Seek64(int64_t offset, int32_t origin) {
  return SeekTo(offset, origin);
}

int64_t NativeFile::Size() {
  if (stream_ == nullptr) return -1;
  const int64_t size = platform::calls().sizeStream(stream_);
  if (size < 0) {
    SetErrorFromSystem();
    WriteOutMayHaveFailed();
  }
  return size;
}

int32_t NativeFile::AtEnd() {
  return stream_ == nullptr ? 0 : platform::calls().eofStream(stream_);
}

bool NativeFile::Resize(uint32_t) {
  return Fail(ErrorCode::kNotSupported, false);
}

// Only a write leaves anything in the buffer for the OS; the runtimes differ
// in what a flush does to a stream that was read, so it is not asked to. After
// a flush that worked, C lets either direction follow.
bool NativeFile::Flush() {
  if (stream_ == nullptr) return false;
  if (last_ == Direction::kWrite) {
    if (platform::calls().flushStream(stream_) == 0) {
      last_ = Direction::kNone;
    } else {
      WriteFailed();
    }
  }
  return writeFailed_ ? ReportWriteFailure() : true;
}

// What a write left in the buffer is written out by a flush of its own before
// the close: Wine's runtime reports a close whose writing out failed as a
// success.
bool NativeFile::Close() {
  if (stream_ == nullptr) return false;
  if (last_ == Direction::kWrite && platform::calls().flushStream(stream_) != 0) WriteFailed();
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (platform::calls().closeStream(stream) != 0) {
    SetErrorFromSystem();
    if (!writeFailed_) return false;
  }
  return writeFailed_ ? ReportWriteFailure() : true;
}

}  // namespace veskfs
