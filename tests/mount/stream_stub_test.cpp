// Stream stubs: which vesk path opens which file, and the five callbacks called
// as a host component calls them, through the record's own pointers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "mount/mount_fixture.h"
#include "os/os.h"
#include "support/temp_dir.h"
#include "veskfs.h"

// Hosts read the record by position: five callbacks and the file, one pointer
// each, nothing between them.
static_assert(offsetof(StreamStub, read) == 0 * sizeof(void*), "read is the first field");
static_assert(offsetof(StreamStub, write) == 1 * sizeof(void*), "write follows read");
static_assert(offsetof(StreamStub, tell) == 2 * sizeof(void*), "tell follows write");
static_assert(offsetof(StreamStub, seek) == 3 * sizeof(void*), "seek follows tell");
static_assert(offsetof(StreamStub, error) == 4 * sizeof(void*), "error follows seek");
static_assert(offsetof(StreamStub, file) == 5 * sizeof(void*), "file follows error");
static_assert(sizeof(StreamStub) == 6 * sizeof(void*), "six pointers and nothing more");
static_assert(sizeof(StubReadFn) == sizeof(void*) && sizeof(StubErrorFn) == sizeof(void*),
              "callbacks are pointer-sized");
// The record a 32-bit host reads is six 32-bit fields; a 64-bit host's, six
// 64-bit ones.
static_assert(sizeof(void*) != 4 || sizeof(StreamStub) == 24, "24 bytes on 32-bit hosts");
static_assert(sizeof(void*) != 8 || sizeof(StreamStub) == 48, "48 bytes on 64-bit hosts");

namespace veskfs::test {
namespace {

std::string ReadAll(StreamStub* stub) {
  std::string content;
  char chunk[7];  // small, to take several calls
  for (uint32_t got; (got = stub->read(stub->file, chunk, sizeof chunk)) > 0;)
    content.append(chunk, got);
  return content;
}

class StreamStubTest : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("root/data/a.bin", std::string("a\0b\r\n", 5));
    temp_.WriteFile("root/slot.dat", "slot");
    temp_.WriteFile("dira/b", "under dir/a:");
    Mount("app:", temp_ / "root");
  }
};

TEST_F(StreamStubTest, EveryFieldIsSet) {
  StubPtr stub = OpenStub("data/a.bin", 0);
  ASSERT_NE(stub, nullptr);
  EXPECT_NE(stub->read, nullptr);
  EXPECT_NE(stub->write, nullptr);
  EXPECT_NE(stub->tell, nullptr);
  EXPECT_NE(stub->seek, nullptr);
  EXPECT_NE(stub->error, nullptr);
  EXPECT_NE(stub->file, nullptr);
}

TEST_F(StreamStubTest, PathSelectsTheFile) {
  Mount("dir/a:", temp_ / "dira");
  const std::string a("a\0b\r\n", 5);
  const struct {
    const char* path;
    bool opens;
    std::string content;
  } cases[] = {
      {"data/a.bin", true, a},  // no ':': inside the default mount
      {"data\\a.bin", true, a},
      {"app:data/a.bin", true, a},
      {"app:data\\a.bin", true, a},
      {"slot.dat", true, "slot"},
      {"save:slot.dat", false, ""},  // a prefix never falls back to "app:"
      {"APP:slot.dat", false, ""},
      {"dir/a:b", true, "under dir/a:"},  // the first ':' decides
      {"dir\\a:b", true, "under dir/a:"},
      {"dir/b:b", false, ""},
      {"app:", false, ""},
      {"app:data/missing.bin", false, ""},
      {"missing.bin", false, ""},
      {"app:data", false, ""},  // a directory
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    StubPtr stub = OpenStub(c.path, 0);
    ASSERT_EQ(stub != nullptr, c.opens);
    if (stub) {
      EXPECT_EQ(ReadAll(stub.get()), c.content);
    }
  }
  EXPECT_EQ(veskFSCreateStub(nullptr, 0), nullptr);
}

TEST_F(StreamStubTest, NoDefaultMountWithoutApp) {
  veskFSUnmountPath("app:");
  Mount("other:", temp_ / "root");
  EXPECT_NE(OpenStub("other:slot.dat", 0), nullptr);
  EXPECT_EQ(OpenStub("slot.dat", 0), nullptr);
  EXPECT_EQ(OpenStub("data/a.bin", 0), nullptr);
}

TEST_F(StreamStubTest, CallbacksDoTheFilesWork) {
  StubPtr stub = OpenStub("app:new/dir/f.bin", 4);  // "wb+", making the directories
  ASSERT_NE(stub, nullptr);
  StreamStub& s = *stub;
  EXPECT_EQ(s.write(s.file, "0123456789", 10), 10u);
  EXPECT_EQ(s.tell(s.file), 10);
  EXPECT_EQ(s.seek(s.file, 2, 0), 0);
  char got[4] = {};
  EXPECT_EQ(s.read(s.file, got, 3), 3u);
  EXPECT_EQ(std::string(got, 3), "234");
  EXPECT_EQ(s.seek(s.file, -2, 1), 0);
  EXPECT_EQ(s.tell(s.file), 3);
  EXPECT_EQ(s.seek(s.file, -1, 2), 0);
  EXPECT_EQ(s.tell(s.file), 9);
  EXPECT_NE(s.seek(s.file, -20, 0), 0);  // before the start
  EXPECT_EQ(s.error(s.file), 0);
  stub.reset();
  EXPECT_EQ(temp_.ReadFile("root/new/dir/f.bin"), "0123456789");
}

TEST_F(StreamStubTest, WrittenDataIsInTheFileAfterDelete) {
  const std::string data(100000, 'w');  // more than a stream buffer
  StubPtr stub = OpenStub("out.bin", 1);
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(stub->write(stub->file, data.data(), 10), 10u);
  EXPECT_EQ(stub->write(stub->file, data.data(), static_cast<uint32_t>(data.size())), data.size());
  veskFSDeleteStub(stub.release());
  EXPECT_EQ(temp_.ReadFile("root/out.bin"), data + data.substr(0, 10));
  veskFSDeleteStub(nullptr);
}

// The callbacks are reached only through the record; each one given a null
// file returns its fixed result and touches nothing.
TEST_F(StreamStubTest, NullFileResults) {
  StubPtr stub = OpenStub("slot.dat", 0);
  ASSERT_NE(stub, nullptr);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(stub->read(nullptr, buffer, sizeof buffer), 0u);
  EXPECT_EQ(std::string(buffer, 4), "xxxx");
  EXPECT_EQ(stub->write(nullptr, "data", 4), 0u);
  EXPECT_EQ(stub->tell(nullptr), 0);
  EXPECT_EQ(stub->seek(nullptr, 0, 0), -1);
  EXPECT_EQ(stub->error(nullptr), 0);
  EXPECT_EQ(ReadAll(stub.get()), "slot");  // the stub's own file was left alone
}

// The end-of-file state comes back as the C runtime of the build reports it
// for a stream, which need not be 1, in every mode.
TEST_F(StreamStubTest, ErrorIsPassedThroughUnreduced) {
  StubPtr stub = OpenStub("slot.dat", 0);
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(stub->error(stub->file), 0);
  char buffer[16];
  EXPECT_EQ(stub->read(stub->file, buffer, sizeof buffer), 4u);

#ifdef _WIN32
  std::FILE* same = _wfopen(U8(temp_ / "root/slot.dat").c_str(), L"rb");
#else
  std::FILE* same = std::fopen((temp_ / "root/slot.dat").c_str(), "rb");
#endif
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, same), 4u);
  const int runtimeEof = std::feof(same);
  std::fclose(same);
  ASSERT_NE(runtimeEof, 0);
  EXPECT_EQ(stub->error(stub->file), runtimeEof);

  // The same value in a mode that reads and writes.
  StubPtr both = OpenStub("slot.dat", 3);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->read(both->file, buffer, sizeof buffer), 4u);
  EXPECT_EQ(both->error(both->file), runtimeEof);
}

TEST_F(StreamStubTest, StubOutlivesItsMount) {
  temp_.WriteFile("root/rw.bin", "abcdef");
  StubPtr reader = OpenStub("slot.dat", 0);
  StubPtr writer = OpenStub("rw.bin", 3);  // "rb+"
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(writer, nullptr);
  veskFSUnmountPath("app:");
  ASSERT_EQ(OpenStub("slot.dat", 0), nullptr);

  EXPECT_EQ(ReadAll(reader.get()), "slot");
  StreamStub& w = *writer;
  EXPECT_EQ(w.seek(w.file, 2, 0), 0);
  EXPECT_EQ(w.write(w.file, "XY", 2), 2u);
  EXPECT_EQ(w.tell(w.file), 4);
  EXPECT_EQ(w.seek(w.file, 0, 0), 0);
  EXPECT_EQ(ReadAll(writer.get()), "abXYef");
  EXPECT_NE(w.error(w.file), 0);
  reader.reset();
  writer.reset();
  EXPECT_EQ(temp_.ReadFile("root/rw.bin"), "abXYef");
}

TEST_F(StreamStubTest, TwoStubsOnOneFileHaveTheirOwnPositions) {
  temp_.WriteFile("root/abc.txt", "abcdefgh");
  StubPtr first = OpenStub("abc.txt", 0);
  StubPtr second = OpenStub("app:abc.txt", 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->file, second->file);
  char a[8] = {};
  char b[8] = {};
  EXPECT_EQ(first->read(first->file, a, 2), 2u);
  EXPECT_EQ(second->read(second->file, b, 3), 3u);
  EXPECT_EQ(std::string(a, 2), "ab");
  EXPECT_EQ(std::string(b, 3), "abc");
  EXPECT_EQ(first->tell(first->file), 2);
  EXPECT_EQ(second->tell(second->file), 3);
  EXPECT_EQ(first->read(first->file, a, 2), 2u);
  EXPECT_EQ(std::string(a, 2), "cd");
  first.reset();  // closing one leaves the other open
  EXPECT_EQ(second->read(second->file, b, 8), 5u);
  EXPECT_EQ(std::string(b, 5), "defgh");
}

}  // namespace
}  // namespace veskfs::test
