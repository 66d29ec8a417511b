/*
 * Sends each call on a stream to whichever backing it holds: a file handle, a stub or a standard
 * stream. The standard kind is tested first in reads, writes and size queries, and what remains is
 * taken as a stub when there is no file handle, so an empty stream must not be used for them.
 */
#include "stream.h"

#include <cstdio>
#include <utility>

#include "output.h"

namespace vesk {

// Swapping hands this stream's old handle to other, whose destructor closes it.
Stream& Stream::operator=(Stream&& other) noexcept {
  std::swap(file_, other.file_);
  std::swap(stub_, other.stub_);
  std::swap(standard_, other.standard_);
  return *this;
}

Stream Stream::StandardInput() {
  Stream stream;
  stream.standard_ = kInput;
  return stream;
}

Stream Stream::StandardOutput() {
  Stream stream;
  stream.standard_ = kOutput;
  return stream;
}

void Stream::Close() {
  if (file_ != nullptr) veskfsCloseFile(file_);
  if (stub_ != nullptr) veskFSDeleteStub(stub_);
  file_ = nullptr;
  stub_ = nullptr;
  standard_ = kNone;
}

bool Stream::CloseChecked() {
  bool closed = false;
  if (file_ != nullptr) closed = veskfsCloseFileChecked(file_) != 0;
  if (stub_ != nullptr) closed = veskFSDeleteStubChecked(stub_) != 0;
  // This covers only failures met so far; text still buffered is flushed later, in FinishOutput.
  if (standard_ != kNone) closed = !OutputFailed();
  file_ = nullptr;
  stub_ = nullptr;
  standard_ = kNone;
  return closed;
}

bool Stream::AtEnd() {
  // A read error on standard input must not pass for its end.
  if (standard_ != kNone) return standard_ == kInput && std::feof(stdin) && !std::ferror(stdin);
  return file_ != nullptr ? veskfsError(file_) != 0 : stub_->error(stub_->file) != 0;
}

uint32_t Stream::Read(void* buffer, uint32_t count) {
  if (standard_ != kNone)
    return standard_ == kInput ? static_cast<uint32_t>(std::fread(buffer, 1, count, stdin)) : 0;
  return file_ != nullptr ? veskfsRead(file_, buffer, count)
                          : stub_->read(stub_->file, buffer, count);
}

uint32_t Stream::Write(const void* buffer, uint32_t count) {
  // Standard output reports all or nothing: a failed write counts as 0 bytes.
  if (standard_ != kNone) return standard_ == kOutput && WriteOutput(buffer, count) ? count : 0;
  return file_ != nullptr ? veskfsWrite(file_, buffer, count)
                          : stub_->write(stub_->file, buffer, count);
}

int64_t Stream::Size() {
  if (standard_ != kNone) return -1;
  return file_ != nullptr ? veskfsSize(file_) : veskFSStubSize(stub_);
}

}  // namespace vesk
