#include "fs/native/native_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace veskfs {
namespace {

// The buffer's sizes: the first read or the first writes after an open or a
// seek use the small one, a file read in turn from then on the middle one
// (while the OS fills what is asked), and one read in turn for a long while
// the largest.
// Writes grow to the middle one once that much was written in turn: a file
// written in volume makes a sixteenth of the system calls.
constexpr uint32_t kSmallFill = 4096;
constexpr uint32_t kMiddleFill = 64 * 1024;
constexpr int64_t kLongRun = 1024 * 1024;  // read in turn before the largest refills
static_assert(NativeFile::kMaxBuffer >= kMiddleFill && NativeFile::kMaxBuffer <= 1024 * 1024,
              "the documented bound: at most 1 MiB per open file");

// a + b, false when it would not fit.
bool Add(int64_t a, int64_t b, int64_t* sum) {
  if ((b > 0 && a > INT64_MAX - b) || (b < 0 && a < INT64_MIN - b)) return false;
  *sum = a + b;
  return true;
}

}  // namespace

// Dropped without Close (veskfsCloseFile): what is pending is written out and
// the file closed, and the host's last error is left as it was.
NativeFile::~NativeFile() {
  if (file_ == platform::kNoFile) return;
  const ErrorOnEntry entry;
  FlushPending();
  platform::Calls().closeFile(file_);
  entry.Restore();
}

void NativeFile::SetFile(platform::FileHandle file, int64_t size) {
  file_ = file;
  size_ = size;
  position_ = osPosition_ = 0;
}

int64_t NativeFile::OsSize() {
  if (!IsRegularFile()) return 0;
  int64_t size = -1;
  const ErrorCode failed = platform::Calls().fileSize(file_, &size);
  if (failed != ErrorCode::kNone) return Fail<int64_t>(failed, -1);
  return size;
}

// After an appending write the OS's position is where the write ended, at
// the end the OS found; nothing else moves it before the position is known.
bool NativeFile::KnownPosition(int64_t* position) {
  if (positionAtOs_) {
    int64_t at = -1;
    const ErrorCode failed = platform::Calls().seekFile(file_, 0, SEEK_CUR, &at);
    if (failed != ErrorCode::kNone) return Fail(failed, false);
    position_ = osPosition_ = at;
    positionAtOs_ = false;
  }
  *position = position_;
  return true;
}

ErrorCode NativeFile::PlaceOs() {
  if (osPosition_ == position_) return ErrorCode::kNone;
  int64_t at = -1;
  const ErrorCode failed = platform::Calls().seekFile(file_, position_, SEEK_SET, &at);
  if (failed != ErrorCode::kNone) return failed;
  if (at != position_) return ErrorCode::kIo;
  osPosition_ = at;
  return ErrorCode::kNone;
}

// The buffer grows only while the OS keeps filling what was asked: a file
// read whole at once, or one shorter than a refill, never makes it larger, and
// nothing needs asking for the file's length.
uint32_t NativeFile::ReadFill() const {
  if (!readBefore_ || !lastReadFull_) return kSmallFill;
  return inTurn_ >= kLongRun ? kMaxBuffer : kMiddleFill;
}

uint32_t NativeFile::WriteFill() const {
  return inTurn_ >= int64_t{kMiddleFill} ? kMiddleFill : kSmallFill;
}

// A smaller buffer serves when a larger one cannot be made.
bool NativeFile::Reserve(uint32_t bytes) {
  if (capacity_ < bytes) {
    std::unique_ptr<char[]> larger(new (std::nothrow) char[bytes]);
    if (larger) {
      buffer_ = std::move(larger);
      capacity_ = bytes;
    }
  }
  return capacity_ != 0;
}

int64_t NativeFile::ReadOnce(void* buffer, uint32_t count) {
  const platform::Syscalls& os = platform::Calls();
  if (IsRegularFile()) {
    int64_t at = 0;
    if (!KnownPosition(&at)) return -1;
    const ErrorCode placed = PlaceOs();
    if (placed != ErrorCode::kNone) return Fail<int64_t>(placed, -1);
  }
  uint32_t got = 0;
  const ErrorCode failed = os.readNext(file_, buffer, count, &got);
  if (failed != ErrorCode::kNone) {
    osPosition_ = -1;
    return Fail<int64_t>(failed, -1);
  }
  if (IsRegularFile()) osPosition_ = position_ + got;
  lastReadFull_ = got == count;
  if (got == 0) atEnd_ = true;
  return got;
}

int64_t NativeFile::Refill() {
  const uint32_t fill = ReadFill();
  next_ = end_ = 0;
  if (!Reserve(fill)) return kNoBuffer;
  const int64_t got = ReadOnce(buffer_.get(), std::min(fill, capacity_));
  if (got > 0) end_ = static_cast<uint32_t>(got);
  return got;
}

bool NativeFile::StartReading() {
  wroteLast_ = false;
  return FlushPending();
}

void NativeFile::StartWriting() {
  next_ = end_ = 0;
  atEnd_ = false;
}

// From what was read ahead, then through a refill when less than a refill
// (and less than 64 KiB) is wanted, else straight into the caller's buffer, until the count is read
// or a read of the OS gives nothing. Once a read has run into the end, none is tried until a seek.
// A short read is a failure only when it did not stop at the end of the file.
uint32_t NativeFile::Read(void* buffer, uint32_t count) {
  if (count == 0) return 0;
  if (buffer == nullptr || file_ == platform::kNoFile) return Fail(ErrorCode::kBadArgument, 0u);
  if (access_ == OpenAccess::kWrite) return Fail(ErrorCode::kBadArgument, 0u);
  if (!StartReading() || atEnd_) return 0;
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t want = count - done;
    if (ReadAhead() != 0) {
      const uint32_t take = std::min(ReadAhead(), want);
      std::memcpy(out + done, buffer_.get() + next_, take);
      next_ += take;
      done += take;
      position_ += take;
      continue;
    }
    // A read of 64 KiB or more is large enough on its own: a larger refill
    // would only add a copy.
    if (want < ReadFill() && want < kMiddleFill) {
      const int64_t got = Refill();
      if (got > 0) continue;
      if (got != kNoBuffer) break;  // the end, or a failure
    }
    // At least a refill is wanted, or no buffer could be made.
    const int64_t got = ReadOnce(out + done, want);
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
    position_ += got;
  }
  readBefore_ = true;
  inTurn_ += done;
  return done;
}

uint32_t NativeFile::WriteOut(const void* buffer, uint32_t count) {
  const bool regular = IsRegularFile();
  const int64_t at = position_ - pending_;
  if (regular && !appends_ && osPosition_ != at) {
    int64_t placed = -1;
    const ErrorCode failed = platform::Calls().seekFile(file_, at, SEEK_SET, &placed);
    if (failed != ErrorCode::kNone || placed != at) {
      osPosition_ = -1;
      WriteFailed(failed != ErrorCode::kNone ? failed : ErrorCode::kIo);
      return 0;
    }
  }
  uint32_t written = 0;
  const ErrorCode failed = platform::Calls().writeNext(file_, buffer, count, &written);
  if (regular && appends_) {
    positionAtOs_ = true;
    osPosition_ = -1;
  } else if (regular) {
    osPosition_ = failed == ErrorCode::kNone ? at + written : -1;
  }
  if (written < count) WriteFailed(failed != ErrorCode::kNone ? failed : ErrorCode::kIo);
  return written;
}

bool NativeFile::FlushPending() {
  if (pending_ == 0) return true;
  const uint32_t count = pending_;
  const bool written = WriteOut(buffer_.get(), count) == count;
  pending_ = 0;
  return written;
}

// Bytes of an appending write have no place until they reach the OS, which
// puts them at the end; other writes advance the position as they are taken.
uint32_t NativeFile::Write(const void* buffer, uint32_t count) {
  if (count == 0) return 0;
  if (buffer == nullptr || file_ == platform::kNoFile) return Fail(ErrorCode::kBadArgument, 0u);
  if (access_ == OpenAccess::kRead) return Fail(ErrorCode::kBadArgument, 0u);
  if (writeBlocked_) {
    ReportWriteFailure();
    return 0;
  }
  StartWriting();
  wroteLast_ = true;
  const auto* in = static_cast<const char*>(buffer);
  uint32_t done = 0;
  while (done < count && !writeBlocked_) {
    const uint32_t want = count - done;
    if (pending_ == 0 && (want >= WriteFill() || !Reserve(WriteFill()))) {
      const uint32_t written = WriteOut(in + done, want);
      done += written;
      if (!appends_) position_ += written;
      continue;
    }
    if (pending_ == capacity_) {
      FlushPending();
      continue;
    }
    const uint32_t take = std::min(capacity_ - pending_, want);
    std::memcpy(buffer_.get() + pending_, in + done, take);
    pending_ += take;
    done += take;
    if (!appends_) position_ += take;
  }
  inTurn_ += done;
  return done;
}

void NativeFile::WriteFailed(ErrorCode reason) {
  SetError(reason);
  writeError_ = reason;
  writeBlocked_ = writeFailed_ = true;
}

bool NativeFile::ReportWriteFailure() const {
  return Fail(writeError_, false);
}

// An appending write still in the buffer has no place yet: it is written out
// first, and the position is then where it ended.
int64_t NativeFile::Tell64() {
  if (file_ == platform::kNoFile) return -1;
  if (appends_ && wroteLast_ && !Flush()) return -1;
  if (IsRegularFile()) {
    int64_t position = -1;
    return KnownPosition(&position) ? position : -1;
  }
  int64_t at = -1;
  const ErrorCode failed = platform::Calls().seekFile(file_, 0, SEEK_CUR, &at);
  if (failed != ErrorCode::kNone) return Fail<int64_t>(failed, -1);
  if (at < ReadAhead()) return Fail<int64_t>(ErrorCode::kIo, -1);
  return at - ReadAhead() + pending_;
}

// Positions are 31-bit here; Tell64 tells one at or past 2 GiB.
int32_t NativeFile::Tell() {
  return ClassicTell(Tell64());
}

// What is pending is written out first; a regular file's position is then
// only a number (the next read or write moves the OS's position when it
// must). What was read ahead is dropped. After a seek either direction may
// follow, and a write refused since a failure is taken again.
int32_t NativeFile::SeekTo(int64_t offset, int32_t origin) {
  if (file_ == platform::kNoFile) return -1;
  if (!IsSeekOrigin(origin)) return Fail(ErrorCode::kBadArgument, -1);
  if (!FlushPending()) return -1;
  if (IsRegularFile()) {
    int64_t base = 0;
    if (origin == SEEK_CUR && !KnownPosition(&base)) return -1;
    if (origin == SEEK_END && (base = OsSize()) < 0) return -1;
    int64_t target = 0;
    if (!Add(base, offset, &target) || target < 0) return Fail(ErrorCode::kBadArgument, -1);
    position_ = target;
    positionAtOs_ = false;
  } else {
    if (origin == SEEK_CUR && !Add(offset, -int64_t{ReadAhead()}, &offset))
      return Fail(ErrorCode::kBadArgument, -1);
    int64_t at = -1;
    const ErrorCode failed = platform::Calls().seekFile(file_, offset, origin, &at);
    if (failed != ErrorCode::kNone) return Fail(failed, -1);
  }
  next_ = end_ = 0;
  inTurn_ = 0;
  readBefore_ = atEnd_ = wroteLast_ = writeBlocked_ = false;
  return 0;
}

int32_t NativeFile::Seek(int32_t offset, int32_t origin) {
  return SeekTo(offset, origin);
}

int32_t NativeFile::Seek64(int64_t offset, int32_t origin) {
  return SeekTo(offset, origin);
}

// What is pending is written out first, so that the OS's length counts it. A
// device or a pipe has no length.
int64_t NativeFile::Size() {
  if (file_ == platform::kNoFile) return -1;
  if (!FlushPending()) return -1;
  return OsSize();
}

int32_t NativeFile::AtEnd() {
  return atEnd_ ? platform::kEndOfFileIndicator : 0;
}

bool NativeFile::Resize(uint32_t) {
  return Fail(ErrorCode::kNotSupported, false);
}

bool NativeFile::Flush() {
  if (file_ == platform::kNoFile) return false;
  if (wroteLast_ && FlushPending()) wroteLast_ = false;
  return writeFailed_ ? ReportWriteFailure() : true;
}

// A sync after a failed write would make lost data look durable: the failure
// is reported instead, as Flush reports it. A file opened for reading has
// written nothing: nothing is asked of the OS (Windows would refuse to flush
// a handle that cannot write).
bool NativeFile::Sync() {
  if (!Flush()) return false;
  if (access_ == OpenAccess::kRead) return true;
  const ErrorCode failed = platform::Calls().syncFile(file_);
  return failed == ErrorCode::kNone || Fail(failed, false);
}

// What is pending is written out first, so that it is cut or kept with the
// rest; what was read ahead may lie past the new end and is dropped. The
// position stays where it was, past the end too (a write there fills the gap
// with zeros, as after a seek).
bool NativeFile::Truncate(int64_t size) {
  if (file_ == platform::kNoFile || size < 0) return Fail(ErrorCode::kBadArgument, false);
  if (access_ == OpenAccess::kRead || !IsRegularFile()) return Fail(ErrorCode::kBadArgument, false);
  if (!FlushPending()) return false;
  int64_t position = 0;
  if (!KnownPosition(&position)) return false;
  const ErrorCode failed = platform::Calls().setFileSize(file_, size);
  if (failed != ErrorCode::kNone) return Fail(failed, false);
  next_ = end_ = 0;
  atEnd_ = wroteLast_ = writeBlocked_ = false;
  return true;
}

bool NativeFile::Close() {
  if (file_ == platform::kNoFile) return false;
  FlushPending();
  const platform::FileHandle file = file_;
  file_ = platform::kNoFile;
  buffer_.reset();
  capacity_ = next_ = end_ = 0;
  const ErrorCode failed = platform::Calls().closeFile(file);
  if (failed != ErrorCode::kNone) {
    SetError(failed);
    if (!writeFailed_) return false;
  }
  return writeFailed_ ? ReportWriteFailure() : true;
}

}  // namespace veskfs
