#include "fs/native/native_file.h"

#include <cstdint>

#include "os/os.h"

namespace veskfs {

NativeFile::~NativeFile() {
  if (stream_ != nullptr) platform::Calls().closeStream(stream_);
}

bool NativeFile::SwitchDirection(Direction next) {
  if (last_ != next && last_ != Direction::kNone) {
    const ErrorCode failed = platform::Calls().seekStream(stream_, 0, SEEK_CUR);
    if (failed != ErrorCode::kNone) {
      SetError(failed);
      WriteOutMayHaveFailed();
      return false;
    }
  }
  last_ = next;
  return true;
}

void NativeFile::WriteFailed(ErrorCode reason) {
  SetError(reason);
  writeError_ = reason;
  writeBlocked_ = writeFailed_ = true;
}

void NativeFile::WriteOutMayHaveFailed() {
  if (last_ != Direction::kWrite || platform::Calls().errorStream(stream_) == 0) return;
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
  const platform::Syscalls& os = platform::Calls();
  size_t got = 0;
  const ErrorCode failed = os.readStream(buffer, 1, count, stream_, &got);
  if (got < count && os.eofStream(stream_) == 0) SetError(failed);
  return static_cast<uint32_t>(got);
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
  size_t written = 0;
  const ErrorCode failed = platform::Calls().writeStream(buffer, 1, count, stream_, &written);
  if (written != count) WriteFailed(failed);
  return static_cast<uint32_t>(written);
}

// An appending write still in the buffer has no place yet: one runtime counts
// it from where the position stood before the write, not from the end where it
// will land. Once written out, it has its place.
int64_t NativeFile::Position() {
  if (stream_ == nullptr) return -1;
  if (appends_ && last_ == Direction::kWrite && !Flush()) return -1;
  int64_t position = -1;
  const ErrorCode failed = platform::Calls().tellStream(stream_, &position);
  if (failed != ErrorCode::kNone) return Fail<int64_t>(failed, -1);
  return position;
}

// Positions are 31-bit here; Tell64 tells one at or past 2 GiB.
int32_t NativeFile::Tell() {
  return ClassicTell(Position());
}

int64_t NativeFile::Tell64() {
  return Position();
}

// A seek writes out what a write left in the buffer, and after it either
// direction may follow.
int32_t NativeFile::SeekTo(int64_t offset, int32_t origin) {
  if (stream_ == nullptr) return -1;
  const ErrorCode failed = platform::Calls().seekStream(stream_, offset, origin);
  if (failed != ErrorCode::kNone) {
    SetError(failed);
    WriteOutMayHaveFailed();
    return -1;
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
  int64_t size = -1;
  const ErrorCode failed = platform::Calls().sizeStream(stream_, &size);
  if (failed != ErrorCode::kNone) {
    SetError(failed);
    WriteOutMayHaveFailed();
    return -1;
  }
  return size;
}

int32_t NativeFile::AtEnd() {
  return stream_ == nullptr ? 0 : platform::Calls().eofStream(stream_);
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
    const ErrorCode failed = platform::Calls().flushStream(stream_);
    if (failed == ErrorCode::kNone) {
      last_ = Direction::kNone;
    } else {
      WriteFailed(failed);
    }
  }
  return writeFailed_ ? ReportWriteFailure() : true;
}

// What a write left in the buffer is written out by a flush of its own before
// the close: Wine's runtime reports a close whose writing out failed as a
// success.
bool NativeFile::Close() {
  if (stream_ == nullptr) return false;
  if (last_ == Direction::kWrite) {
    const ErrorCode failed = platform::Calls().flushStream(stream_);
    if (failed != ErrorCode::kNone) WriteFailed(failed);
  }
  std::FILE* stream = stream_;
  stream_ = nullptr;
  const ErrorCode failed = platform::Calls().closeStream(stream);
  if (failed != ErrorCode::kNone) {
    SetError(failed);
    if (!writeFailed_) return false;
  }
  return writeFailed_ ? ReportWriteFailure() : true;
}

}  // namespace veskfs
