// NativeFile: the end-of-file indicator, seeking, positions, the guarded
// buffer checks, and files that outlive their file system.
#include "fs/native/native_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "fs/file_system.h"
#include "fs/native/native_file_system.h"
#include "os/os.h"
#include "support/replaced_call.h"
#include "support/temp_dir.h"

namespace veskfs {
namespace {

using FileSystemPtr = std::unique_ptr<IFileSystem>;
using FilePtr = std::unique_ptr<IFile>;

class NativeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.reset(OpenNativeBackend(tmp_.path().c_str()));
    ASSERT_NE(fs_, nullptr);
  }
  void TearDown() override { platform::Calls() = platform::DefaultCalls(); }

  FilePtr Open(const std::string& content, int32_t mode) {
    tmp_.WriteFile("f.bin", content);
    FilePtr file(fs_->CreateFile("f.bin", mode));
    EXPECT_NE(file, nullptr);
    return file;
  }

  test::TempDir tmp_;
  FileSystemPtr fs_;
};

TEST_F(NativeFileTest, ErrorIsSetOnlyOnceAReadRunsIntoTheEnd) {
  FilePtr file = Open("abc", 0);
  ASSERT_NE(file, nullptr);
  char buffer[8];
  EXPECT_EQ(file->Read(buffer, 3), 3u);
  EXPECT_EQ(file->Tell(), 3);
  EXPECT_EQ(file->AtEnd(), 0) << "standing at the end is not running into it";
  EXPECT_EQ(file->Read(buffer, 1), 0u);
  EXPECT_NE(file->AtEnd(), 0);
  EXPECT_EQ(file->Seek(1, 0), 0);
  EXPECT_EQ(file->AtEnd(), 0) << "a successful seek clears it";

  EXPECT_EQ(file->Read(buffer, 8), 2u) << "a short read at the end";
  EXPECT_EQ(std::string(buffer, 2), "bc");
  EXPECT_NE(file->AtEnd(), 0);
  EXPECT_EQ(file->Seek(0, 2), 0);
  EXPECT_EQ(file->AtEnd(), 0);
}

TEST_F(NativeFileTest, SeekOrigins) {
  const std::string content = "0123456789";
  FilePtr file = Open(content, 0);
  ASSERT_NE(file, nullptr);
  const struct {
    int32_t offset;
    int32_t origin;
    int32_t position;  // -1: the seek fails and the position stays at 4
  } cases[] = {
      {0, 0, 0},   {7, 0, 7},    {2, 1, 6},  {-3, 1, 1},  {0, 1, 4},
      {-2, 2, 8},  {0, 2, 10},   {5, 2, 15}, {20, 0, 20}, {-1, 0, -1},
      {-5, 1, -1}, {-11, 2, -1}, {0, 3, -1}, {0, -1, -1}, {1, 7, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
    ASSERT_EQ(file->Seek(4, 0), 0);
    if (c.position < 0) {
      EXPECT_NE(file->Seek(c.offset, c.origin), 0);
      EXPECT_EQ(file->Tell(), 4);
      continue;
    }
    EXPECT_EQ(file->Seek(c.offset, c.origin), 0);
    EXPECT_EQ(file->Tell(), c.position);
    char byte = 0;
    const uint32_t got = file->Read(&byte, 1);
    if (c.position < static_cast<int32_t>(content.size())) {
      EXPECT_EQ(got, 1u);
      EXPECT_EQ(byte, content[static_cast<size_t>(c.position)]);
    } else {
      EXPECT_EQ(got, 0u);
    }
  }
}

// A null buffer with a count reads and writes nothing.
TEST_F(NativeFileTest, NullBufferReadsAndWritesNothing) {
  FilePtr file = Open("abc", 3);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Read(nullptr, 2), 0u);
  EXPECT_EQ(file->Tell(), 0);
  EXPECT_EQ(file->AtEnd(), 0);
  EXPECT_EQ(file->Write(nullptr, 2), 0u);
  EXPECT_EQ(file->Tell(), 0);
  char buffer[4] = {};
  ASSERT_EQ(file->Seek(0, 0), 0);
  EXPECT_EQ(file->Read(buffer, 4), 3u);
  file.reset();
  EXPECT_EQ(tmp_.ReadFile("f.bin"), "abc");
}

// The position the fake seek reports; a negative one is its failure.
int64_t gPosition = 0;
ErrorCode FakeSeekFile(platform::FileHandle, int64_t, int, int64_t* position) {
  if (gPosition < 0) return ErrorCode::kIo;
  *position = gPosition;
  return ErrorCode::kNone;
}

// A position that does not fit 32 bits is a failure, never a wrapped number
// that would pass for a valid position: here where an appending write left
// the position, as the OS reports it.
TEST_F(NativeFileTest, TellFailsBeyondTheLargest32BitPosition) {
  FilePtr file = Open("x", 5);
  ASSERT_NE(file, nullptr);
  const struct {
    int64_t reported;
    int32_t told;
  } cases[] = {
      {0, 0},
      {(int64_t{1} << 31) - 1, INT32_MAX},
      {int64_t{1} << 31, -1},
      {(int64_t{1} << 32) + 5, -1},  // would wrap to 5
      {int64_t{1} << 32, -1},        // would wrap to 0
      {-1, -1},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(file->Write("y", 1), 1u);
    ASSERT_TRUE(file->Flush());
    gPosition = c.reported;
    const test::ReplacedCall seek(&platform::Syscalls::seekFile, FakeSeekFile);
    EXPECT_EQ(file->Tell(), c.told) << c.reported;
  }
}

// The same through a real file, in a mode that only reads and in one that
// reads and writes: a seek past the end uses no disk.
TEST_F(NativeFileTest, TellFailsPastTwoGibibytesOnARealFile) {
  for (const int32_t mode : {0, 3}) {
    SCOPED_TRACE(mode);
    FilePtr file = Open("x", mode);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Seek(INT32_MAX, 0), 0);
    EXPECT_EQ(file->Tell(), INT32_MAX);
    ASSERT_EQ(file->Seek(1, 1), 0);
    EXPECT_EQ(file->Tell(), -1);
    EXPECT_EQ(file->Tell64(), int64_t{INT32_MAX} + 1);
  }
}

TEST_F(NativeFileTest, ResizeIsDeclined) {
  FilePtr file = Open("hello", 3);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->Seek(2, 0), 0);
  for (const uint32_t size : {0u, 2u, 5u, 100u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(file->Resize(size)) << size;
  }
  EXPECT_EQ(file->Tell(), 2);
  file.reset();
  EXPECT_EQ(tmp_.ReadFile("f.bin"), "hello");
}

TEST_F(NativeFileTest, FilesOutliveTheirFileSystem) {
  tmp_.WriteFile("two.bin", "22");
  FilePtr one(fs_->CreateFile("one.bin", 4));
  FilePtr two(fs_->CreateFile("two.bin", 5));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  fs_.reset();

  EXPECT_EQ(one->Write("first", 5), 5u);
  EXPECT_EQ(two->Write("more", 4), 4u);
  char buffer[8] = {};
  ASSERT_EQ(one->Seek(0, 0), 0);
  EXPECT_EQ(one->Read(buffer, 8), 5u);
  EXPECT_EQ(std::string(buffer, 5), "first");
  ASSERT_EQ(two->Seek(0, 0), 0);
  EXPECT_EQ(two->Read(buffer, 8), 6u);
  EXPECT_EQ(std::string(buffer, 6), "22more");
  one.reset();
  two.reset();
  EXPECT_EQ(tmp_.ReadFile("one.bin"), "first");
  EXPECT_EQ(tmp_.ReadFile("two.bin"), "22more");
}

}  // namespace
}  // namespace veskfs
