#include "fs/native/native_read_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/error.h"
#include "core/open_mode.h"

namespace veskfs {
namespace {

// The runtime's own buffer for a file on a local disk, and the larger one a
// long file is read through in sequence: a sixteenth of the system calls. A
// read after a seek would fill all of the larger one, which small reads at
// scattered places do not want; from the first seek on a refill asks for the
// smaller size again.
constexpr uint32_t kSmallFill = 4096;
constexpr uint32_t kLargeFill = 64 * 1024;

// a + b, false when it would not fit.
bool Add(int64_t a, int64_t b, int64_t* sum) {
  if ((b > 0 && a > INT64_MAX - b) || (b < 0 && a < INT64_MIN - b)) return false;
  *sum = a + b;
  return true;
}

}  // namespace

NativeReadFile::~NativeReadFile() {
  if (file_ != platform::kNoFile) platform::Calls().closeFile(file_);
}

// The larger buffer is for a long file read in turn: from its second read on,
// with no seek before. A file read whole at once never needs it, nor its
// length, which is asked for only when this is first to be decided.
uint32_t NativeReadFile::FillBytes() {
  if (!readBefore_ || seeked_) return kSmallFill;
  if (size_ == platform::kUnmeasured) {
    int64_t size = 0;
    size_ = platform::Calls().fileSize(file_, &size) == ErrorCode::kNone && size >= 0 ? size : 0;
  }
  return size_ >= int64_t{kLargeFill} ? kLargeFill : kSmallFill;
}

// A seek of a regular file only moved offset_: the OS's position follows
// here, at the read that needs it.
int64_t NativeReadFile::ReadOnce(void* buffer, uint32_t count) {
  const platform::Syscalls& os = platform::Calls();
  if (IsRegularFile() && osOffset_ != offset_) {
    int64_t at = -1;
    const ErrorCode failed = os.seekFile(file_, offset_, SEEK_SET, &at);
    if (failed != ErrorCode::kNone) return Fail<int64_t>(failed, -1);
    if (at != offset_) return Fail<int64_t>(ErrorCode::kIo, -1);
    osOffset_ = offset_;
  }
  uint32_t got = 0;
  const ErrorCode failed = os.readNext(file_, buffer, count, &got);
  if (failed != ErrorCode::kNone) return Fail<int64_t>(failed, -1);
  offset_ += got;
  osOffset_ = offset_;
  if (got == 0) atEnd_ = true;
  return got;
}

// The buffer is made at the first refill, and made larger (once, when a long
// file goes on being read in turn) if that can be done; a smaller one serves
// when it cannot.
int64_t NativeReadFile::Refill() {
  const uint32_t fill = FillBytes();
  if (capacity_ < fill) {
    std::unique_ptr<char[]> larger(new (std::nothrow) char[fill]);
    if (larger) {
      buffer_ = std::move(larger);
      capacity_ = fill;
    }
    if (!buffer_) return kNoBuffer;
  }
  next_ = end_ = 0;
  const int64_t got = ReadOnce(buffer_.get(), std::min(fill, capacity_));
  if (got > 0) end_ = static_cast<uint32_t>(got);
  return got;
}

// As a stream reads: from what is buffered, then through a refill when less
// than a refill is wanted, else straight into the caller's buffer, until the
// count is read or a read of the OS gives nothing. Once a read has run into
// the end, none is tried until a seek.
uint32_t NativeReadFile::Read(void* buffer, uint32_t count) {
  if (count == 0) return 0;
  if (buffer == nullptr || file_ == platform::kNoFile) return Fail(ErrorCode::kBadArgument, 0u);
  if (atEnd_) return 0;
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t want = count - done;
    if (Buffered() != 0) {
      const uint32_t take = std::min(Buffered(), want);
      std::memcpy(out + done, buffer_.get() + next_, take);
      next_ += take;
      done += take;
      continue;
    }
    if (want < FillBytes()) {
      const int64_t got = Refill();
      if (got > 0) continue;
      if (got != kNoBuffer) break;  // the end, or a failure
    }
    // At least a refill is wanted, or no buffer could be made.
    const int64_t got = ReadOnce(out + done, want);
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  readBefore_ = true;
  return done;
}

uint32_t NativeReadFile::Write(const void*, uint32_t count) {
  if (count == 0) return 0;
  return Fail(ErrorCode::kBadArgument, 0u);
}

int64_t NativeReadFile::Tell64() {
  if (file_ == platform::kNoFile) return -1;
  if (IsRegularFile()) return offset_ - Buffered();
  int64_t at = -1;
  const ErrorCode failed = platform::Calls().seekFile(file_, 0, SEEK_CUR, &at);
  if (failed != ErrorCode::kNone) return Fail<int64_t>(failed, -1);
  if (at < Buffered()) return Fail<int64_t>(ErrorCode::kIo, -1);
  return at - Buffered();
}

// Positions are 31-bit here; Tell64 tells one at or past 2 GiB.
int32_t NativeReadFile::Tell() {
  return ClassicTell(Tell64());
}

// A regular file's position is only a number here: a seek from the start or
// from the position asks the OS nothing (the next read moves the OS's
// position when it must), one from the end asks it to go there. What was
// buffered is dropped.
int32_t NativeReadFile::Seek64(int64_t offset, int32_t origin) {
  if (file_ == platform::kNoFile) return -1;
  if (!IsSeekOrigin(origin)) return Fail(ErrorCode::kBadArgument, -1);
  const platform::Syscalls& os = platform::Calls();
  if (IsRegularFile() && origin != SEEK_END) {
    const int64_t base = origin == SEEK_CUR ? offset_ - Buffered() : 0;
    int64_t target = 0;
    if (!Add(base, offset, &target) || target < 0) return Fail(ErrorCode::kBadArgument, -1);
    offset_ = target;
  } else if (IsRegularFile()) {
    int64_t at = -1;
    const ErrorCode failed = os.seekFile(file_, offset, SEEK_END, &at);
    if (failed != ErrorCode::kNone) return Fail(failed, -1);
    offset_ = osOffset_ = at;
  } else {
    if (origin == SEEK_CUR && !Add(offset, -int64_t{Buffered()}, &offset))
      return Fail(ErrorCode::kBadArgument, -1);
    int64_t at = -1;
    const ErrorCode failed = os.seekFile(file_, offset, origin, &at);
    if (failed != ErrorCode::kNone) return Fail(failed, -1);
  }
  next_ = end_ = 0;
  atEnd_ = false;
  seeked_ = true;
  return 0;
}

int32_t NativeReadFile::Seek(int32_t offset, int32_t origin) {
  return Seek64(offset, origin);
}

// Nothing is ever written through the file: its length is the OS's. A device
// or a pipe has none.
int64_t NativeReadFile::Size() {
  if (file_ == platform::kNoFile) return -1;
  if (!IsRegularFile()) return 0;
  int64_t size = -1;
  const ErrorCode failed = platform::Calls().fileSize(file_, &size);
  if (failed != ErrorCode::kNone) return Fail<int64_t>(failed, -1);
  return size;
}

int32_t NativeReadFile::AtEnd() {
  return atEnd_ ? platform::kEndOfFileIndicator : 0;
}

bool NativeReadFile::Resize(uint32_t) {
  return Fail(ErrorCode::kNotSupported, false);
}

bool NativeReadFile::Flush() {
  return file_ != platform::kNoFile;
}

bool NativeReadFile::Close() {
  if (file_ == platform::kNoFile) return false;
  const platform::FileHandle file = file_;
  file_ = platform::kNoFile;
  buffer_.reset();
  capacity_ = next_ = end_ = 0;
  const ErrorCode failed = platform::Calls().closeFile(file);
  if (failed != ErrorCode::kNone) return Fail(failed, false);
  return true;
}

}  // namespace veskfs
