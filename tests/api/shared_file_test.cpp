// Two holders of one file, and positions right after opening: what each one
// sees must not depend on the build. Each case here once gave the native
// build and the DLLs different answers (the differential test's classes).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "api/api_helpers.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// Bytes that differ from their neighbours.
std::string Bytes(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
  return bytes;
}

class SharedFile : public ::testing::Test {
 protected:
  void SetUp() override { veskFSMountPath("shared:", tmp_.path().c_str()); }
  void TearDown() override { veskFSUnmountPath("shared:"); }

  veskfsFileHandle* Open(const std::string& name, int32_t mode) {
    veskfsFileHandle* file = veskfsCreateFile((tmp_.path() + ":" + name).c_str(), mode);
    EXPECT_NE(file, nullptr) << name << " in mode " << mode;
    return file;
  }

  TempDir tmp_;
};

// A file handle or a stub, for the 64-bit calls both have.
struct Holder {
  veskfsFileHandle* file = nullptr;
  StreamStub* stub = nullptr;

  uint32_t Write(const std::string& bytes) const {
    const auto count = static_cast<uint32_t>(bytes.size());
    return file != nullptr ? veskfsWrite(file, bytes.data(), count)
                           : stub->write(stub->file, bytes.data(), count);
  }
  int32_t Seek64(int64_t offset, int32_t origin) const {
    return file != nullptr ? veskfsSeek64(file, offset, origin)
                           : veskFSStubSeek64(stub, offset, origin);
  }
  int64_t Tell64() const { return file != nullptr ? veskfsTell64(file) : veskFSStubTell64(stub); }
  void Close() const {
    if (file != nullptr) {
      EXPECT_EQ(veskfsCloseFileChecked(file), 1);
    }
    if (stub != nullptr) {
      EXPECT_EQ(veskFSDeleteStubChecked(stub), 1);
    }
  }
};

// Right after opening the position is 0 in every mode, the appending ones too;
// after an appending write it is the end, also while the write still waits in
// the buffer: a relative seek back from there works. (Mode 2 opened at the end
// natively and at 0 on Windows; a seek back after a buffered appending write
// was refused on Windows.)
TEST_F(SharedFile, PositionsInTheAppendingModes) {
  const std::string start = Bytes(5000, 'a');
  for (const int32_t mode : {2, 5}) {
    for (const bool stub : {false, true}) {
      SCOPED_TRACE(std::string(stub ? "stub" : "handle") + " in mode " + std::to_string(mode));
      tmp_.WriteFile("b.bin", start);
      Holder h;
      if (stub) {
        h.stub = veskFSCreateStub("shared:b.bin", mode);
        ASSERT_NE(h.stub, nullptr);
      } else {
        h.file = Open("b.bin", mode);
        ASSERT_NE(h.file, nullptr);
      }
      EXPECT_EQ(h.Tell64(), 0);
      veskfsClearError();
      EXPECT_NE(h.Seek64(-1, 1), 0) << "before the start";
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
      EXPECT_EQ(h.Tell64(), 0);
      ASSERT_EQ(h.Write(std::string(10, '+')), 10u);
      EXPECT_EQ(h.Seek64(-100, 1), 0);
      EXPECT_EQ(h.Tell64(), 4910);
      ASSERT_EQ(h.Write("!"), 1u);
      EXPECT_EQ(h.Tell64(), 5011) << "an appending write lands at the end";
      h.Close();
      EXPECT_EQ(tmp_.ReadFile("b.bin"), start + std::string(10, '+') + "!");
    }
  }
}

// A handle's position and where its writes land are its own, whatever
// another handle does to the file's length: here a read and write handle
// that wrote a buffer's worth and read on, while a stub appends.
TEST_F(SharedFile, PositionStaysWhenAnotherHandleChangesTheLength) {
  const std::string start = Bytes(5000, 'c');
  tmp_.WriteFile("c.bin", start);
  veskfsFileHandle* first = Open("c.bin", 3);
  ASSERT_NE(first, nullptr);
  const std::string written = Bytes(4096, 'w');
  ASSERT_EQ(veskfsWrite(first, written.data(), 4096), 4096u);
  char byte = 0;
  ASSERT_EQ(veskfsRead(first, &byte, 1), 1u);
  EXPECT_EQ(byte, start[4096]);
  StreamStub* appender = veskFSCreateStub("shared:c.bin", 5);
  ASSERT_NE(appender, nullptr);
  const std::string appended = Bytes(5000, 'p');
  ASSERT_EQ(appender->write(appender->file, appended.data(), 5000), 5000u);
  ASSERT_EQ(veskFSFlushStub(appender), 1);
  EXPECT_EQ(veskfsTell64(first), 4097);
  veskfsClearError();
  ASSERT_EQ(veskfsWrite(first, "X", 1), 1u);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NONE);
  EXPECT_EQ(veskfsTell64(first), 4098);
  EXPECT_EQ(veskfsCloseFileChecked(first), 1);
  EXPECT_EQ(veskFSDeleteStubChecked(appender), 1);
  EXPECT_EQ(tmp_.ReadFile("c.bin"),
            written + start.substr(4096, 1) + "X" + start.substr(4098) + appended);
}

// The end of the file, once a read met it, stays until a seek in every mode
// that reads, also when another handle makes the file longer meanwhile.
TEST_F(SharedFile, TheEndStaysUntilASeekWhenAnotherHandleAppends) {
  for (const int32_t mode : {0, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    tmp_.WriteFile("e.bin", Bytes(300, 'e'));
    veskfsFileHandle* reader = Open("e.bin", mode);
    ASSERT_NE(reader, nullptr);
    std::string buffer(1000, '\0');
    const uint32_t first = veskfsRead(reader, &buffer[0], 1000);
    EXPECT_EQ(first, mode == 4 ? 0u : 300u);
    ASSERT_NE(veskfsError(reader), 0);
    veskfsFileHandle* writer = Open("e.bin", 2);
    ASSERT_NE(writer, nullptr);
    const std::string more = Bytes(70000, 'm');
    ASSERT_EQ(veskfsWrite(writer, more.data(), 70000), 70000u);
    ASSERT_EQ(veskfsCloseFileChecked(writer), 1);
    EXPECT_EQ(veskfsRead(reader, &buffer[0], 100), 0u) << "the end stays";
    EXPECT_NE(veskfsError(reader), 0);
    ASSERT_EQ(veskfsSeek(reader, 0, 1), 0);
    EXPECT_EQ(veskfsRead(reader, &buffer[0], 100), 100u) << "read on after a seek";
    EXPECT_EQ(buffer.substr(0, 100), more.substr(0, 100));
    EXPECT_EQ(veskfsCloseFileChecked(reader), 1);
  }
}

// A write after the end was met clears the end-of-file state (as the seek C
// asks for between a read and a write does), so that a later read reads what
// another handle added.
TEST_F(SharedFile, AWriteAfterTheEndClearsIt) {
  for (const int32_t mode : {3, 4, 5}) {
    SCOPED_TRACE(mode);
    tmp_.WriteFile("w.bin", "abc");
    veskfsFileHandle* file = Open("w.bin", mode);
    ASSERT_NE(file, nullptr);
    char buffer[200];
    ASSERT_EQ(veskfsRead(file, buffer, sizeof buffer), mode == 4 ? 0u : 3u);
    ASSERT_NE(veskfsError(file), 0);
    ASSERT_EQ(veskfsWrite(file, "d", 1), 1u);
    EXPECT_EQ(veskfsError(file), 0);
    ASSERT_EQ(veskfsFlush(file), 1);
    veskfsFileHandle* writer = Open("w.bin", 2);
    ASSERT_NE(writer, nullptr);
    const std::string more = Bytes(100, 'm');
    ASSERT_EQ(veskfsWrite(writer, more.data(), 100), 100u);
    ASSERT_EQ(veskfsCloseFileChecked(writer), 1);
    EXPECT_EQ(veskfsRead(file, buffer, sizeof buffer), 100u);
    EXPECT_EQ(std::string(buffer, 100), more);
    EXPECT_EQ(veskfsCloseFileChecked(file), 1);
  }
}

// What waits in a handle's buffer is the same on every build: small writes
// wait, up to 4 KiB (the buffer is filled before it goes out); the length
// others see, and a second open that empties the file, see only what went.
TEST_F(SharedFile, BufferedBytesAreSeenAlikeFromOutside) {
  veskfsFileHandle* writer = Open("x.bin", 1);
  ASSERT_NE(writer, nullptr);
  veskfsFileHandle* watcher = Open("x.bin", 0);
  ASSERT_NE(watcher, nullptr);
  const std::string first = Bytes(100, 'f');
  const std::string second = Bytes(4196, 's');
  ASSERT_EQ(veskfsWrite(writer, first.data(), 100), 100u);
  EXPECT_EQ(veskfsSize(watcher), 0);
  veskfsInfo info{};
  ASSERT_EQ(veskFSStat("shared:x.bin", &info), 1);
  EXPECT_EQ(info.size, 0);
  ASSERT_EQ(veskfsWrite(writer, second.data(), 4196), 4196u);
  EXPECT_EQ(veskfsSize(watcher), 4096);
  ASSERT_EQ(veskFSStat("shared:x.bin", &info), 1);
  EXPECT_EQ(info.size, 4096);
  EXPECT_EQ(veskfsSize(writer), 4296) << "the writer's own size counts what waits";
  EXPECT_EQ(veskfsSize(watcher), 4296) << "and so hands it to the OS";
  ASSERT_EQ(veskfsWrite(writer, "tail", 4), 4u);
  veskfsFileHandle* emptier = Open("x.bin", 1);
  ASSERT_NE(emptier, nullptr);
  EXPECT_EQ(veskfsCloseFileChecked(emptier), 1);
  EXPECT_EQ(veskfsSize(watcher), 0);
  EXPECT_EQ(veskfsCloseFileChecked(writer), 1);
  EXPECT_EQ(tmp_.ReadFile("x.bin"), std::string(4296, '\0') + "tail")
      << "what waited lands where it was written, past the new end";
  EXPECT_EQ(veskfsCloseFileChecked(watcher), 1);
}

// An appending write goes to the end the OS finds, also after another handle
// emptied the file.
TEST_F(SharedFile, AnAppendingWriteAfterAnotherHandleEmptiedTheFile) {
  tmp_.WriteFile("a.bin", Bytes(100, 'a'));
  veskfsFileHandle* appender = Open("a.bin", 5);
  ASSERT_NE(appender, nullptr);
  char byte = 0;
  ASSERT_EQ(veskfsRead(appender, &byte, 1), 1u);
  ASSERT_EQ(veskfsFlush(appender), 1);
  veskfsFileHandle* emptier = Open("a.bin", 1);
  ASSERT_NE(emptier, nullptr);
  EXPECT_EQ(veskfsCloseFileChecked(emptier), 1);
  const std::string data = Bytes(7645, 'd');
  veskfsClearError();
  EXPECT_EQ(veskfsWrite(appender, data.data(), 7645), 7645u);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NONE);
  EXPECT_EQ(veskfsTell64(appender), 7645);
  EXPECT_EQ(veskfsCloseFileChecked(appender), 1);
  EXPECT_EQ(tmp_.ReadFile("a.bin"), data);
}

}  // namespace
}  // namespace veskfs::test
