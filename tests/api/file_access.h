// One file's operations through either way a host holds it: a file handle or a
// stream stub. Tests that must hold for both run once with each.
#ifndef VESKFS_TESTS_API_FILE_ACCESS_H
#define VESKFS_TESTS_API_FILE_ACCESS_H

#include <cstdint>
#include <memory>
#include <string>

#include "veskfs.h"

namespace veskfs::test {

// The same operations through either way of holding the file.
class Access {
 public:
  virtual const char* Kind() const = 0;
  virtual ~Access() = default;
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  // Returns 0 on success, not the new position. Origin 0 counts from the start, 1 from the current
  // position and 2 from the end, so in a 10-byte file Seek(-4, 2) leaves Tell() at 6.
  virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
  virtual int32_t Tell() = 0;
  virtual bool Flush() = 0;
  // Ends the use of the file and reports whether closing succeeded. Read, Write, Seek and Tell
  // must not follow it: the stub variant reaches them through a pointer that is null by then.
  virtual bool Close() = 0;
  // Needed from 2 GiB on, where Tell() gives -1: after the byte at 2147483647 is read, the
  // position no longer fits in 32 bits.
  virtual int64_t Tell64() = 0;
  virtual bool Sync() = 0;
  virtual bool Truncate(int64_t size) = 0;
};

class HandleAccess final : public Access {
 public:
  const char* Kind() const override { return "handle"; }
  explicit HandleAccess(veskfsFileHandle* file) : file_(file) {}
  // Also runs after Close(), when file_ is null; the close routine accepts null.
  ~HandleAccess() override { veskfsCloseFile(file_); }
  uint32_t Read(void* buffer, uint32_t count) override { return veskfsRead(file_, buffer, count); }
  uint32_t Write(const void* buffer, uint32_t count) override {
    return veskfsWrite(file_, buffer, count);
  }
  int32_t Seek(int32_t offset, int32_t origin) override {
    return veskfsSeek(file_, offset, origin);
  }
  int32_t Tell() override { return veskfsTell(file_); }
  bool Flush() override { return veskfsFlush(file_) != 0; }
  bool Close() override {
    const bool closed = veskfsCloseFileChecked(file_) != 0;
    // Cleared even when the close reports failure, so that the destructor does not hand the same
    // handle over a second time.
    file_ = nullptr;
    return closed;
  }
  int64_t Tell64() override { return veskfsTell64(file_); }
  bool Sync() override { return veskfsSync(file_) != 0; }
  bool Truncate(int64_t size) override { return veskfsTruncate(file_, size) != 0; }

 private:
  veskfsFileHandle* file_;
};

class StubAccess final : public Access {
 public:
  const char* Kind() const override { return "stub"; }
  explicit StubAccess(StreamStub* stub) : stub_(stub) {}
  ~StubAccess() override { veskFSDeleteStub(stub_); }
  uint32_t Read(void* buffer, uint32_t count) override {
    // Read, Write, Seek and Tell go through the stub's own function pointers, with its file member
    // as first argument; the remaining operations are library functions that take the stub itself.
    return stub_->read(stub_->file, buffer, count);
  }
  uint32_t Write(const void* buffer, uint32_t count) override {
    return stub_->write(stub_->file, buffer, count);
  }
  int32_t Seek(int32_t offset, int32_t origin) override {
    return stub_->seek(stub_->file, offset, origin);
  }
  int32_t Tell() override { return stub_->tell(stub_->file); }
  bool Flush() override { return veskFSFlushStub(stub_) != 0; }
  bool Close() override {
    const bool closed = veskFSDeleteStubChecked(stub_) != 0;
    // As with the handle, cleared whatever the result, because the destructor still runs.
    stub_ = nullptr;
    return closed;
  }
  int64_t Tell64() override { return veskFSStubTell64(stub_); }
  bool Sync() override { return veskFSSyncStub(stub_) != 0; }
  bool Truncate(int64_t size) override { return veskFSTruncateStub(stub_, size) != 0; }

 private:
  // Owned from construction until Close() or the destructor deletes it.
  StreamStub* stub_;
};

// Opens with veskfsCreateFile (a full system path) or veskFSCreateStub (a vesk
// path); null when the open fails.
inline std::unique_ptr<Access> OpenHandleAccess(const std::string& systemPath, int32_t mode) {
  // To make a new file, the path needs a ':' after an existing directory, as in
  // "save:slots/slot2.dat".
  veskfsFileHandle* file = veskfsCreateFile(systemPath.c_str(), mode);
  if (file == nullptr) return nullptr;
  return std::make_unique<HandleAccess>(file);
}
inline std::unique_ptr<Access> OpenStubAccess(const std::string& veskPath, int32_t mode) {
  StreamStub* stub = veskFSCreateStub(veskPath.c_str(), mode);
  if (stub == nullptr) return nullptr;
  // From here the returned object owns the stub.
  return std::make_unique<StubAccess>(stub);
}

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_API_FILE_ACCESS_H
