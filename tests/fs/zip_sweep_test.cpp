// Archives under failing platform calls and failing allocations: mounting an
// archive, opening an entry and reading it whole, with each platform call and
// each allocation made to fail in turn. Every such run must fail (never hand
// out wrong bytes as a success) and leave nothing allocated or open. Its own
// binary: it runs with the counting allocator and the platform shims.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "core/error.h"
#include "fs/zip/zip_file_system.h"
#include "support/alloc_fault.h"
#include "support/platform_fault.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace veskfs::test {
namespace {

std::string Content() {
  std::string text;
  for (int i = 0; text.size() < 70000; ++i) text += "row " + std::to_string(i * 31 % 977) + "\n";
  return text;
}

class ZipSweepTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ZipLayout layout;
    layout.zip64End = GetParam();
    tmp_.WriteFile("a.zip",
                   MakeZip({{"s/stored.txt", "stored"}, {"d/big.txt", content_, true}}, layout));
  }

  // The whole path from a file name to the entry's bytes. On success the
  // objects made stay in fs_ and file_ until Release, so that closing is not
  // part of the call; on failure they are released at once.
  bool Attempt() {
    bool good = false;
    try {
      good = Open() && ReadsWhole();
    } catch (const std::bad_alloc&) {
      good = false;
    }
    if (!good) Release();
    return good;
  }
  bool Open() {
    ZipStatus status;
    fs_ = OpenZipBackend((tmp_ / "a.zip").c_str(), &status);
    if (fs_) file_.reset(fs_->CreateFile("d/big.txt", 0));
    return file_ != nullptr;
  }
  bool ReadsWhole() {
    std::string read(content_.size() + 1, '\0');
    const uint32_t n = file_->Read(&read[0], static_cast<uint32_t>(read.size()));
    read.resize(n);
    return read == content_;
  }
  void Release() {
    file_.reset();
    fs_.reset();
  }

  TempDir tmp_;
  const std::string content_ = Content();
  std::unique_ptr<IFileSystem> fs_;
  std::unique_ptr<IFile> file_;
};

TEST_P(ZipSweepTest, FailingPlatformCallsFailTheReadAndLeaveNothing) {
  PlatformSweep sweep;
  sweep.attempt = [&] { return Attempt(); };
  sweep.check = [&](bool succeeded) {
    if (succeeded) {
      EXPECT_FALSE(PlatformFaultFired()) << "a fault was absorbed";
    }
  };
  sweep.cleanup = [&] { Release(); };
  EXPECT_GT(SweepPlatformCalls(sweep), 3);
}

TEST_P(ZipSweepTest, FailingAllocationsFailTheReadAndLeaveNothing) {
  EXPECT_GT(SweepAllocations([&] { return Attempt(); }, [&] { Release(); }), 3);
}

// Seeks back in a large entry: the first restarts the decoder and keeps
// checkpoints, the second resumes from a copy of one. Every allocation of
// that (the copies included) made to fail fails the read, leaving nothing.
TEST(ZipSweepSeeks, FailingAllocationsInSeeksBackFailAndLeaveNothing) {
  std::string content;
  for (int i = 0; content.size() < (5u << 19); ++i)
    content += "line " + std::to_string(i * 7919 % 100003) + "\n";
  TempDir tmp;
  tmp.WriteFile("big.zip", MakeZip({{"big.txt", content, true}}));
  ZipStatus status;
  std::unique_ptr<IFileSystem> fs = OpenZipBackend((tmp / "big.zip").c_str(), &status);
  ASSERT_NE(fs, nullptr);
  const uint32_t size = static_cast<uint32_t>(content.size());
  std::string chunk(100, '\0');
  std::unique_ptr<IFile> file;
  const auto readAt = [&](uint32_t at) {
    return file->Seek(static_cast<int32_t>(at), SEEK_SET) == 0 &&
           file->Read(&chunk[0], 100) == 100 && chunk.compare(0, 100, content, at, 100) == 0;
  };
  EXPECT_GT(SweepAllocations(
                [&] {
                  try {
                    file.reset(fs->CreateFile("big.txt", 0));
                    const bool good = file && readAt(size - 100) && readAt(size - 1000) &&
                                      readAt(size - 2000) && readAt(size / 2);
                    if (!good) file.reset();
                    return good;
                  } catch (const std::bad_alloc&) {
                    file.reset();
                    return false;
                  }
                },
                [&] { file.reset(); }),
            3);
}

// The decoder's window is allocated at the first read: when that fails, the
// read gives nothing with the reason (no exception leaves it), and the next
// read starts the decoder again and gets every byte.
TEST_P(ZipSweepTest, AReadWhoseDecoderCannotAllocateFailsAndTheNextOneWorks) {
  ASSERT_TRUE(Open());
  std::string read(content_.size(), '\0');
  ClearError();
  FailAllocation(1);
  EXPECT_EQ(file_->Read(&read[0], 100), 0u);
  const bool failed = AllocationFailed();
  FailAllocation(0);
  ASSERT_TRUE(failed) << "the first read allocated nothing";
  EXPECT_EQ(LastError(), ErrorCode::kOutOfMemory);
  ASSERT_EQ(file_->Read(&read[0], static_cast<uint32_t>(read.size())), read.size());
  EXPECT_TRUE(read == content_);
  Release();
}

INSTANTIATE_TEST_SUITE_P(EndRecords, ZipSweepTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Zip64" : "Plain");
                         });

}  // namespace
}  // namespace veskfs::test
