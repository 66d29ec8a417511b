// No exception crosses the C boundary: every export and stub callback that
// reaches a file or an enumerator gives its failure value and a reason when
// that object throws (out of memory, or anything else), and a handle or stub
// that is closed through a throwing close still goes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "api/handles.h"
#include "core/error.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// Throws what it was made to throw from every operation.
template <typename Thrown>
class ThrowingFile final : public IFile {
 public:
  // Each operation throws a freshly default-constructed object, so Thrown needs a default
  // constructor; with no return statement, one body form serves all the return types.
  uint32_t Read(void*, uint32_t) override { throw Thrown(); }
  uint32_t Write(const void*, uint32_t) override { throw Thrown(); }
  int32_t Tell() override { throw Thrown(); }
  int32_t Seek(int32_t, int32_t) override { throw Thrown(); }
  int64_t Tell64() override { throw Thrown(); }
  int32_t Seek64(int64_t, int32_t) override { throw Thrown(); }
  int64_t Size() override { throw Thrown(); }
  int32_t AtEnd() override { throw Thrown(); }
  bool Resize(uint32_t) override { throw Thrown(); }
  bool Flush() override { throw Thrown(); }
  // Close throws as well, so the closing and deleting exports meet an exception while they are
  // disposing of a record. The destructor is not overridden, so destroying the object still works.
  bool Close() override { throw Thrown(); }
};

// Holds no position, so GetName or IsDirectory throws at once, with no earlier MoveNext needed.
template <typename Thrown>
class ThrowingEnum final : public IFileEnum {
 public:
  bool MoveNext() override { throw Thrown(); }
  void Reset() override { throw Thrown(); }
  bool GetName(char**) override { throw Thrown(); }
  bool GetFullName(char**) override { throw Thrown(); }
  bool IsDirectory() override { throw Thrown(); }
  bool GetInfo(FileInfo*) override { throw Thrown(); }
};

// std::runtime_error has no default constructor; this supplies the one that "throw Thrown()"
// needs.
struct RuntimeError : std::runtime_error {
  RuntimeError() : std::runtime_error("thrown by the test") {}
};

// A call, its failure value, and what it returned.
struct Call {
  const char* name;
  // Signed and 64 bits wide, so one field fits every row: a 32-bit -1 from a seek widens to -1 and
  // still compares equal.
  int64_t failure;
  // The lambdas stored here capture by reference, so the handle or stub and the buffer must
  // outlive the table's use.
  std::function<int64_t()> call;
};

void ExpectEachFails(const std::vector<Call>& calls, ErrorCode reason) {
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    // Without this, the reason left by the previous row would satisfy the check even if this call
    // set none.
    ClearError();
    EXPECT_EQ(c.call(), c.failure);
    EXPECT_EQ(LastError(), reason);
  }
}

template <typename Thrown>
void FileHandleExportsFailWhenTheFileThrows(ErrorCode reason) {
  // Never deleted here: the closing call at the end disposes of the record, so it has to come
  // after every row of the table.
  auto* handle = new veskfsHandle;
  handle->file = new ThrowingFile<Thrown>;
  char buffer[4] = {};
  const std::vector<Call> calls = {
      {"veskfsRead", 0, [&] { return veskfsRead(handle, buffer, 4); }},
      {"veskfsWrite", 0, [&] { return veskfsWrite(handle, buffer, 4); }},
      {"veskfsTell", -1, [&] { return veskfsTell(handle); }},
      {"veskfsSeek", -1, [&] { return veskfsSeek(handle, 1, 0); }},
      {"veskfsTell64", -1, [&] { return veskfsTell64(handle); }},
      {"veskfsSeek64", -1, [&] { return veskfsSeek64(handle, 1, 0); }},
      {"veskfsSize", -1, [&] { return veskfsSize(handle); }},
      {"veskfsError", 0, [&] { return veskfsError(handle); }},
      {"veskfsResize", 0, [&] { return veskfsResize(handle, 0); }},
      {"veskfsFlush", 0, [&] { return veskfsFlush(handle); }},
  };
  ExpectEachFails(calls, reason);
  // The last row left this same reason behind, so it is cleared to show that the close sets its
  // own.
  ClearError();
  EXPECT_EQ(veskfsCloseFileChecked(handle), 0) << "closed, and the record gone";
  EXPECT_EQ(LastError(), reason);
}

TEST(ExportGuard, FileHandleExportsGiveTheirFailureValueWhenTheFileThrows) {
  FileHandleExportsFailWhenTheFileThrows<std::bad_alloc>(ErrorCode::kOutOfMemory);
  // Stands for anything other than std::bad_alloc, which is expected to be reported as an I/O
  // failure.
  FileHandleExportsFailWhenTheFileThrows<RuntimeError>(ErrorCode::kIo);
}

template <typename Thrown>
void EnumExportsFailWhenTheEnumeratorThrows(ErrorCode reason) {
  auto* handle = new veskfsHandle;
  handle->enumerator = new ThrowingEnum<Thrown>;
  char* name = nullptr;
  veskfsInfo info{};
  const std::vector<Call> calls = {
      {"veskfsMoveNext", 0, [&] { return veskfsMoveNext(handle); }},
      {"veskfsGetName", 0, [&] { return veskfsGetName(handle, &name); }},
      {"veskfsGetFullName", 0, [&] { return veskfsGetFullName(handle, &name); }},
      {"veskfsIsDirectory", 0, [&] { return veskfsIsDirectory(handle); }},
      {"veskfsGetInfo", 0, [&] { return veskfsGetInfo(handle, &info); }},
  };
  ExpectEachFails(calls, reason);
  // Neither name call may write through the out pointer when it fails, so the null set above must
  // survive both.
  EXPECT_EQ(name, nullptr);
  ClearError();
  // Reset gives no value to compare, so it stays out of the table and is judged by its reason
  // alone.
  veskfsReset(handle);
  EXPECT_EQ(LastError(), reason);
  veskfsCloseEnum(handle);
}

TEST(ExportGuard, EnumerationExportsGiveTheirFailureValueWhenTheEnumeratorThrows) {
  EnumExportsFailWhenTheEnumeratorThrows<std::bad_alloc>(ErrorCode::kOutOfMemory);
  EnumExportsFailWhenTheEnumeratorThrows<RuntimeError>(ErrorCode::kIo);
}

// The callbacks are the library's own; the stub's file is swapped for one that
// throws.
template <typename Thrown>
void StubFunctionsFailWhenTheFileThrows(ErrorCode reason, bool checked) {
  TempDir tmp;
  tmp.WriteFile("data.txt", "abc");
  veskFSMountPath("guard:", tmp.path().c_str());
  StreamStub* stub = veskFSCreateStub("guard:data.txt", 0);
  // Unmounted before the assertion, so that a failed creation cannot leave the prefix mounted for
  // the next run, which mounts it again. The stub is used after this, so it must work without the
  // mount.
  veskFSUnmountPath("guard:");
  ASSERT_NE(stub, nullptr);
  // The stub's own file is destroyed first, as the assignment below drops the last pointer to it
  // here.
  delete static_cast<IFile*>(stub->file);
  // Stored as an IFile*, the same type the line above reads the field back as.
  stub->file = static_cast<IFile*>(new ThrowingFile<Thrown>);
  char buffer[4] = {};
  // The first five rows call through the stub's function pointers and pass its file; the others
  // pass the stub itself.
  const std::vector<Call> calls = {
      {"read", 0, [&] { return stub->read(stub->file, buffer, 4); }},
      {"write", 0, [&] { return stub->write(stub->file, buffer, 4); }},
      {"tell", -1, [&] { return stub->tell(stub->file); }},
      {"seek", -1, [&] { return stub->seek(stub->file, 1, 0); }},
      {"error", 0, [&] { return stub->error(stub->file); }},
      {"veskFSStubTell64", -1, [&] { return veskFSStubTell64(stub); }},
      {"veskFSStubSeek64", -1, [&] { return veskFSStubSeek64(stub, 1, 0); }},
      {"veskFSStubSize", -1, [&] { return veskFSStubSize(stub); }},
      {"veskFSFlushStub", 0, [&] { return veskFSFlushStub(stub); }},
  };
  ExpectEachFails(calls, reason);
  if (checked) {
    ClearError();
    EXPECT_EQ(veskFSDeleteStubChecked(stub), 0) << "deleted, and the record gone";
    EXPECT_EQ(LastError(), reason);
  } else {
    // No result is compared on this path; it passes when the exception from Close stays inside the
    // call.
    veskFSDeleteStub(stub);
  }
}

TEST(ExportGuard, StubFunctionsGiveTheirFailureValueWhenTheFileThrows) {
  // Deleting consumes the stub, so each way of deleting needs its own run: two ways times two
  // exception types makes four stubs.
  for (const bool checked : {false, true}) {
    StubFunctionsFailWhenTheFileThrows<std::bad_alloc>(ErrorCode::kOutOfMemory, checked);
    StubFunctionsFailWhenTheFileThrows<RuntimeError>(ErrorCode::kIo, checked);
  }
}

}  // namespace
}  // namespace veskfs::test
