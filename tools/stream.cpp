/*
 * Forwards each operation to the one handle the stream holds, a file handle or a stub. AtEnd, Read
 * and Write need an open stream, because with both pointers null they go through the null stub.
 */
#include "stream.h"

#include <utility>

namespace vesk {

Stream& Stream::operator=(Stream&& other) noexcept {
  // Swapping leaves this stream's old handle in other, whose destructor closes it.
  std::swap(file_, other.file_);
  std::swap(stub_, other.stub_);
  return *this;
}

void Stream::Close() {
  if (file_ != nullptr) veskfsCloseFile(file_);
  if (stub_ != nullptr) veskFSDeleteStub(stub_);
  // Cleared because the destructor calls Close again and must not release a handle twice.
  file_ = nullptr;
  stub_ = nullptr;
}

bool Stream::CloseChecked() {
  bool closed = false;
  if (file_ != nullptr) closed = veskfsCloseFileChecked(file_) != 0;
  if (stub_ != nullptr) closed = veskFSDeleteStubChecked(stub_) != 0;
  file_ = nullptr;
  stub_ = nullptr;
  return closed;
}

bool Stream::AtEnd() {
  return file_ != nullptr ? veskfsError(file_) != 0 : stub_->error(stub_->file) != 0;
}

uint32_t Stream::Read(void* buffer, uint32_t count) {
  return file_ != nullptr ? veskfsRead(file_, buffer, count)
                          : stub_->read(stub_->file, buffer, count);
}

uint32_t Stream::Write(const void* buffer, uint32_t count) {
  return file_ != nullptr ? veskfsWrite(file_, buffer, count)
                          : stub_->write(stub_->file, buffer, count);
}

int64_t Stream::Size() {
  return file_ != nullptr ? veskfsSize(file_) : veskFSStubSize(stub_);
}

}  // namespace vesk
