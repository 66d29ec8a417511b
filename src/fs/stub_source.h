// A host's stream stub as a byte source: each read seeks the stub's file and
// reads it through the stub's callbacks, one read at a time. The library
// never writes through it. The stub's callbacks take 32-bit positions, so the
// source is at most 2 GiB - 1 bytes long.
#ifndef VESKFS_FS_STUB_SOURCE_H
#define VESKFS_FS_STUB_SOURCE_H

#include <memory>
#include <mutex>

#include "fs/byte_source.h"
#include "veskfs.h"

namespace veskfs {

// Told once that the source is done with the stub (it hands it back).
using StubGiveBackFn = void (*)(StreamStub* stub);

class StubSource final : public ByteSource {
 public:
  // The stub, measured from its end: null, the last error set, when a
  // callback it needs is null (bad argument) or the stub cannot be measured
  // (an I/O error). On success the source holds the stub until it is
  // destroyed, and then calls giveBack; on failure the stub is left as it was
  // handed in, never given back. May throw std::bad_alloc, the stub not
  // taken.
  static std::shared_ptr<StubSource> Take(StreamStub* stub, StubGiveBackFn giveBack);

  StubSource(StreamStub* stub, uint64_t size, StubGiveBackFn giveBack)
      : ByteSource(size), stub_(stub), giveBack_(giveBack) {}
  ~StubSource() override;

  // The stub is not given back after all: for a source never handed to
  // anyone (a mount that failed), whose stub stays the host's.
  void LeaveToHost() { giveBack_ = nullptr; }

 private:
  bool ReadWithin(void* buffer, uint64_t count, uint64_t offset) const override;

  StreamStub* const stub_;
  StubGiveBackFn giveBack_;
  mutable std::mutex lock_;
};

}  // namespace veskfs

#endif  // VESKFS_FS_STUB_SOURCE_H
