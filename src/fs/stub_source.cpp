#include "fs/stub_source.h"

#include <cstdio>

#include "core/error.h"

namespace veskfs {

std::shared_ptr<StubSource> StubSource::Take(StreamStub* stub, StubGiveBackFn giveBack) {
  if (stub == nullptr || stub->read == nullptr || stub->seek == nullptr || stub->tell == nullptr)
    return Fail(ErrorCode::kBadArgument, nullptr);
  if (stub->seek(stub->file, 0, SEEK_END) != 0) return Fail(ErrorCode::kIo, nullptr);
  const int32_t size = stub->tell(stub->file);
  if (size < 0) return Fail(ErrorCode::kIo, nullptr);
  return std::make_shared<StubSource>(stub, static_cast<uint64_t>(size), giveBack);
}

StubSource::~StubSource() {
  if (giveBack_ != nullptr) giveBack_(stub_);
}

bool StubSource::ReadWithin(void* buffer, uint64_t count, uint64_t offset) const {
  // Inside the source, whose size came from a 32-bit tell: both fit.
  auto* out = static_cast<char*>(buffer);
  const std::lock_guard<std::mutex> hold(lock_);
  if (stub_->seek(stub_->file, static_cast<int32_t>(offset), SEEK_SET) != 0) return false;
  // A stub may give fewer bytes than asked before the end, as a stream may.
  while (count > 0) {
    const uint32_t got = stub_->read(stub_->file, out, static_cast<uint32_t>(count));
    if (got == 0 || got > count) return false;
    out += got;
    count -= got;
  }
  return true;
}

}  // namespace veskfs
