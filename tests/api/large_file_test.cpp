// 64-bit positions and the size query, through file handles and stream stubs:
// a sparse file of 5 GiB is read and written past 4 GiB, where a 32-bit
// position would wrap, and the size counts bytes still in the stream's buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "support/temp_dir.h"
#include "veskfs.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kGiB = int64_t{1} << 30;
constexpr int64_t kFiveGiB = 5 * kGiB;
constexpr int64_t kPastFour = 4 * kGiB + 1;

enum class Way { kHandle, kStub };

// The 64-bit functions and the classic ones of either kind of file.
class File {
 public:
  static std::unique_ptr<File> Open(Way way, veskfsDirHandle* dir, const std::string& name,
                                    int32_t mode) {
    auto file = std::unique_ptr<File>(new File());
    if (way == Way::kHandle) {
      file->handle_ = veskfsCreateFileIndir(dir, name.c_str(), mode);
      if (file->handle_ == nullptr) return nullptr;
    } else {
      file->stub_ = veskFSCreateStub(("big:" + name).c_str(), mode);
      if (file->stub_ == nullptr) return nullptr;
    }
    return file;
  }
  ~File() {
    veskfsCloseFile(handle_);
    veskFSDeleteStub(stub_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  int64_t Tell64() { return handle_ ? veskfsTell64(handle_) : veskFSStubTell64(stub_); }
  int32_t Seek64(int64_t offset, int32_t origin) {
    return handle_ ? veskfsSeek64(handle_, offset, origin)
                   : veskFSStubSeek64(stub_, offset, origin);
  }
  int64_t Size() { return handle_ ? veskfsSize(handle_) : veskFSStubSize(stub_); }
  int32_t Tell() { return handle_ ? veskfsTell(handle_) : stub_->tell(stub_->file); }
  uint32_t Read(void* buffer, uint32_t count) {
    return handle_ ? veskfsRead(handle_, buffer, count) : stub_->read(stub_->file, buffer, count);
  }
  uint32_t Write(const void* buffer, uint32_t count) {
    return handle_ ? veskfsWrite(handle_, buffer, count) : stub_->write(stub_->file, buffer, count);
  }
  bool AtEnd() { return handle_ ? veskfsError(handle_) != 0 : stub_->error(stub_->file) != 0; }

 private:
  File() = default;
  veskfsFileHandle* handle_ = nullptr;
  StreamStub* stub_ = nullptr;
};

class LargeFile : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    dir_ = veskfsOpenDir(temp_.path().c_str());
    ASSERT_NE(dir_, nullptr);
    veskFSMountPath("big:", temp_.path().c_str());
  }
  void TearDown() override {
    veskFSUnmountPath("big:");
    veskfsCloseDir(dir_);
  }

  // A sparse file of size bytes, or a skip where the file system would have to
  // write all of it.
  void MakeSparse(const std::string& name, int64_t size) {
    const fs::path path = U8(temp_ / name);
    { std::ofstream create(path, std::ios::binary); }
    std::error_code error;
    fs::resize_file(path, static_cast<uintmax_t>(size), error);
    if (error)
      GTEST_SKIP() << "cannot make a file of " << size << " bytes here: " << error.message();
    ExpectSparse(name);
  }
  void ExpectSparse(const std::string& name) {
#ifndef _WIN32
    struct stat st;
    if (::stat(U8(temp_ / name).c_str(), &st) != 0 || st.st_blocks * 512 > kGiB) {
      std::error_code error;
      fs::remove(U8(temp_ / name), error);
      GTEST_SKIP() << "this file system does not keep files sparse";
    }
#else
    (void)name;
#endif
  }
  std::unique_ptr<File> Open(const std::string& name, int32_t mode) {
    return File::Open(GetParam(), dir_, name, mode);
  }
  // The bytes at offset as the OS reads them.
  std::string OnDisk(const std::string& name, int64_t offset, size_t count) const {
    std::ifstream in(U8(temp_ / name), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(count, '?');
    in.read(&bytes[0], static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  }

  TempDir temp_;
  veskfsDirHandle* dir_ = nullptr;
};

TEST_P(LargeFile, ReadsAndWritesPastFourGiB) {
  MakeSparse("five.bin", kFiveGiB);
  if (IsSkipped()) return;  // a skip from a helper does not end the test
  {
    auto f = Open("five.bin", 3);  // rb+
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Size(), kFiveGiB);
    ASSERT_EQ(f->Seek64(kPastFour, 0), 0);
    EXPECT_EQ(f->Tell64(), kPastFour);
    EXPECT_EQ(f->Tell(), -1) << "the 32-bit position cannot hold it";
    ASSERT_EQ(f->Write("XY", 2), 2u);
    EXPECT_EQ(f->Tell64(), kPastFour + 2);
    EXPECT_EQ(f->Size(), kFiveGiB) << "written inside the file: no longer";
    EXPECT_EQ(f->Tell64(), kPastFour + 2) << "the size query moved the position";

    ASSERT_EQ(f->Seek64(-2, 1), 0);
    EXPECT_EQ(f->Tell64(), kPastFour);
    char back[3] = {};
    ASSERT_EQ(f->Read(back, 3), 3u);
    EXPECT_EQ(std::string(back, 3), std::string("XY\0", 3));

    // From the end, to the same place and to the last byte.
    ASSERT_EQ(f->Seek64(kPastFour - kFiveGiB, 2), 0);
    EXPECT_EQ(f->Tell64(), kPastFour);
    ASSERT_EQ(f->Seek64(-1, 2), 0);
    EXPECT_EQ(f->Tell64(), kFiveGiB - 1);
  }
  EXPECT_EQ(OnDisk("five.bin", kPastFour - 1, 4), std::string("\0XY\0", 4));
  EXPECT_EQ(fs::file_size(U8(temp_ / "five.bin")), static_cast<uintmax_t>(kFiveGiB));
}

// A 32-bit position taken modulo 4 GiB would land at 1 and read the first
// byte's mark instead of this one.
TEST_P(LargeFile, ReadsWhatIsThereAndNotItsWrappedTwin) {
  MakeSparse("five.bin", kFiveGiB);
  if (IsSkipped()) return;  // a skip from a helper does not end the test
  {
    std::fstream marks(U8(temp_ / "five.bin"), std::ios::binary | std::ios::in | std::ios::out);
    marks.seekp(1);
    marks.write("w", 1);
    marks.seekp(static_cast<std::streamoff>(kPastFour));
    marks.write("F", 1);
    ASSERT_TRUE(marks.good());
  }
  auto f = Open("five.bin", 0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Seek64(kPastFour, 0), 0);
  char byte = 0;
  ASSERT_EQ(f->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'F');
  EXPECT_EQ(f->Tell64(), kPastFour + 1);
}

TEST_P(LargeFile, AFailedSeekLeavesThePosition) {
  MakeSparse("five.bin", kFiveGiB);
  if (IsSkipped()) return;  // a skip from a helper does not end the test
  auto f = Open("five.bin", 0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Seek64(kPastFour, 0), 0);
  const struct {
    int64_t offset;
    int32_t origin;
  } refused[] = {{-1, 0}, {-kPastFour - 1, 1}, {-kFiveGiB - 1, 2}, {0, 3}, {0, -1}, {INT64_MIN, 0}};
  for (const auto& c : refused) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
    veskfsClearError();
    EXPECT_NE(f->Seek64(c.offset, c.origin), 0);
    EXPECT_NE(veskfsLastError(), VESKFS_ERR_NONE);
    EXPECT_EQ(f->Tell64(), kPastFour);
  }
}

// What a reader would see: bytes still in the buffer count, the position and
// the end-of-file state stay, and a write far past the end makes the file
// that long (sparse).
TEST_P(LargeFile, SizeCountsWhatWasWrittenAndMovesNothing) {
  auto f = Open("grow.bin", 4);  // wb+
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Size(), 0);
  ASSERT_EQ(f->Write("0123456789", 10), 10u);
  EXPECT_EQ(f->Size(), 10);
  EXPECT_EQ(f->Tell64(), 10);

  ASSERT_EQ(f->Seek64(4, 0), 0);
  ASSERT_EQ(f->Write("ab", 2), 2u);
  EXPECT_EQ(f->Size(), 10) << "overwritten inside: no longer";
  EXPECT_EQ(f->Tell64(), 6);

  char buffer[8];
  ASSERT_EQ(f->Seek64(8, 0), 0);
  EXPECT_EQ(f->Read(buffer, 8), 2u);
  ASSERT_TRUE(f->AtEnd());
  EXPECT_EQ(f->Size(), 10);
  EXPECT_TRUE(f->AtEnd()) << "the size query cleared the end-of-file state";
  EXPECT_EQ(f->Tell64(), 10);

  ASSERT_EQ(f->Seek64(kPastFour, 0), 0);
  EXPECT_EQ(f->Size(), 10) << "a seek alone writes nothing";
  ASSERT_EQ(f->Write("Z", 1), 1u);
  EXPECT_EQ(f->Size(), kPastFour + 1);
  EXPECT_EQ(f->Tell64(), kPastFour + 1);
  f.reset();
  ExpectSparse("grow.bin");
  if (IsSkipped()) return;
  EXPECT_EQ(fs::file_size(U8(temp_ / "grow.bin")), static_cast<uintmax_t>(kPastFour + 1));
  EXPECT_EQ(OnDisk("grow.bin", 0, 10), "0123ab6789");
  EXPECT_EQ(OnDisk("grow.bin", kPastFour, 1), "Z");
}

// Appended bytes land at the end and count there.
TEST_P(LargeFile, SizeCountsAppendedBytes) {
  temp_.WriteFile("log.txt", "abc");
  auto f = Open("log.txt", 5);  // ab+
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Size(), 3);
  ASSERT_EQ(f->Write("de", 2), 2u);
  EXPECT_EQ(f->Size(), 5);
  ASSERT_EQ(f->Seek64(0, 0), 0);
  char buffer[8] = {};
  EXPECT_EQ(f->Read(buffer, 8), 5u);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
}

std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  return info.param == Way::kHandle ? "Handle" : "Stub";
}

INSTANTIATE_TEST_SUITE_P(Ways, LargeFile, ::testing::Values(Way::kHandle, Way::kStub), WayName);

}  // namespace
}  // namespace veskfs::test
