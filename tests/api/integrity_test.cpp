// Data integrity: what is written in each mode reads back byte for byte,
// through file handles and through stream stubs, across sizes around the
// stream buffer and up to 64 MiB; appends land at the end wherever the position
// was; and around the 2 GiB boundary a sparse file shows the positions the
// 32-bit interface can tell, and -1 beyond, never a wrapped number.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "mount/mount_table.h"
#include "support/temp_dir.h"
#include "veskfs.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;

// ---- Patterned data ------------------------------------------------------

uint64_t Mix(uint64_t x) {  // splitmix64's finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The pattern's bytes at [offset, offset + n): a function of the position and
// the seed alone, so that any stretch can be made again to compare with.
void Fill(char* out, uint64_t offset, size_t n, uint64_t seed) {
  uint64_t word = Mix(seed ^ (offset >> 3));
  for (size_t k = 0; k < n; ++k) {
    const uint64_t at = offset + k;
    if ((at & 7) == 0) word = Mix(seed ^ (at >> 3));
    out[k] = static_cast<char>(word >> ((at & 7) * 8));
  }
}

// FNV-1a over bytes, carried across calls.
struct Checksum {
  uint64_t value = 0xCBF29CE484222325ull;
  uint64_t bytes = 0;
  void Add(const char* data, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      value = (value ^ static_cast<unsigned char>(data[k])) * 0x100000001B3ull;
    }
    bytes += n;
  }
  bool operator==(const Checksum& other) const {
    return value == other.value && bytes == other.bytes;
  }
};

Checksum PatternChecksum(uint64_t size, uint64_t seed) {
  Checksum sum;
  std::vector<char> chunk(1 << 20);
  for (uint64_t done = 0; done < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - done));
    Fill(chunk.data(), done, n, seed);
    sum.Add(chunk.data(), n);
    done += n;
  }
  return sum;
}

::testing::AssertionResult SameBytes(const Checksum& got, const Checksum& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << got.bytes << " bytes came back (" << expected.bytes << " expected), checksum "
         << std::hex << got.value << " (" << expected.value << " expected)";
}

// ---- One interface over handles and stubs --------------------------------

class Stream {
 public:
  virtual ~Stream() = default;
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  virtual int32_t Tell() = 0;
  virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
};

class HandleStream final : public Stream {
 public:
  explicit HandleStream(veskfsFileHandle* file) : file_(file) {}
  ~HandleStream() override { veskfsCloseFile(file_); }
  uint32_t Read(void* buffer, uint32_t count) override { return veskfsRead(file_, buffer, count); }
  uint32_t Write(const void* buffer, uint32_t count) override {
    return veskfsWrite(file_, buffer, count);
  }
  int32_t Tell() override { return veskfsTell(file_); }
  int32_t Seek(int32_t offset, int32_t origin) override {
    return veskfsSeek(file_, offset, origin);
  }

 private:
  veskfsFileHandle* file_;
};

class StubStream final : public Stream {
 public:
  explicit StubStream(StreamStub* stub) : stub_(stub) {}
  ~StubStream() override { veskFSDeleteStub(stub_); }
  uint32_t Read(void* buffer, uint32_t count) override {
    return stub_->read(stub_->file, buffer, count);
  }
  uint32_t Write(const void* buffer, uint32_t count) override {
    return stub_->write(stub_->file, buffer, count);
  }
  int32_t Tell() override { return stub_->tell(stub_->file); }
  int32_t Seek(int32_t offset, int32_t origin) override {
    return stub_->seek(stub_->file, offset, origin);
  }

 private:
  StreamStub* stub_;
};

// Writes the pattern's first size bytes from the stream's position, in chunks
// that do not line up with the stream's buffer.
void WritePattern(Stream& s, uint64_t size, uint64_t seed) {
  std::vector<char> chunk(65521);
  for (uint64_t done = 0; done < size;) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(chunk.size(), size - done));
    Fill(chunk.data(), done, n, seed);
    ASSERT_EQ(s.Write(chunk.data(), n), n) << "at " << done;
    done += n;
  }
}

// Reads to the end from the stream's position.
Checksum ReadToEnd(Stream& s) {
  Checksum sum;
  std::vector<char> chunk(1 << 20);
  for (;;) {
    const uint32_t n = s.Read(chunk.data(), static_cast<uint32_t>(chunk.size()));
    sum.Add(chunk.data(), n);
    if (n < chunk.size()) return sum;
  }
}

std::string ReadAll(Stream& s) {
  std::string text(4096, '\0');
  text.resize(s.Read(&text[0], static_cast<uint32_t>(text.size())));
  return text;
}

enum class Way { kHandle, kStub };

// Each test runs once through file handles (opened inside a directory handle)
// and once through stubs (app: mounted on the same directory).
class Integrity : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetMountTable().empty());
    dir_ = veskfsOpenDir(temp_.path().c_str());
    ASSERT_NE(dir_, nullptr);
    veskFSMountPath("app:", temp_.path().c_str());
  }
  void TearDown() override {
    veskFSUnmountPath("app:");
    veskfsCloseDir(dir_);
  }

  std::unique_ptr<Stream> Open(const std::string& name, int32_t mode) const {
    if (GetParam() == Way::kHandle) {
      veskfsFileHandle* file = veskfsCreateFileIndir(dir_, name.c_str(), mode);
      return file == nullptr ? nullptr : std::make_unique<HandleStream>(file);
    }
    StreamStub* stub = veskFSCreateStub(name.c_str(), mode);
    return stub == nullptr ? nullptr : std::make_unique<StubStream>(stub);
  }

  // The file as the OS reads it.
  Checksum OnDisk(const std::string& name) const {
    Checksum sum;
    std::ifstream in(U8(temp_ / name), std::ios::binary);
    std::vector<char> chunk(1 << 20);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
      sum.Add(chunk.data(), static_cast<size_t>(in.gcount()));
    }
    return sum;
  }

  TempDir temp_;
  veskfsDirHandle* dir_ = nullptr;
};

// Sizes around one stream buffer (4096 bytes here) and 1 MiB, in every mode
// that writes; what was written reads back through the same way in, in mode 0,
// and from the OS.
TEST_P(Integrity, EveryModeAcrossSizes) {
  const uint64_t sizes[] = {0, 1, 4095, 4096, 4097, 1u << 20};
  for (const uint64_t size : sizes) {
    SCOPED_TRACE(size);
    const uint64_t seed = size * 7 + 1;
    const Checksum expected = PatternChecksum(size, seed);
    // Modes 1 and 4 make the file; 3 overwrites one of the same size in place;
    // 2 and 5 append to an empty one.
    for (const int32_t mode : {1, 4, 3, 2, 5}) {
      SCOPED_TRACE(mode);
      const std::string name = "sub/m" + std::to_string(mode) + ".bin";
      if (mode == 3) temp_.WriteFile(name, std::string(size, '\0'));
      if (mode == 2 || mode == 5) temp_.WriteFile(name, "");
      {
        auto s = Open(name, mode);
        ASSERT_NE(s, nullptr);
        WritePattern(*s, size, seed);
        EXPECT_EQ(s->Tell(), static_cast<int32_t>(size));
        if (mode >= 3) {  // the update modes read back through the same stream
          ASSERT_EQ(s->Seek(0, 0), 0);
          EXPECT_TRUE(SameBytes(ReadToEnd(*s), expected));
        }
      }
      auto again = Open(name, 0);
      ASSERT_NE(again, nullptr);
      EXPECT_TRUE(SameBytes(ReadToEnd(*again), expected));
      EXPECT_TRUE(SameBytes(OnDisk(name), expected));
      std::error_code ignored;
      fs::remove(U8(temp_ / name), ignored);
    }
  }
}

// One 64 MiB file per way in, written in mode 4 and read back through the
// same stream, then in mode 0.
TEST_P(Integrity, SixtyFourMebibytes) {
  const uint64_t size = 64u << 20;
  const Checksum expected = PatternChecksum(size, 64);
  {
    auto s = Open("big.bin", 4);
    ASSERT_NE(s, nullptr);
    WritePattern(*s, size, 64);
    EXPECT_EQ(s->Tell(), static_cast<int32_t>(size));
    ASSERT_EQ(s->Seek(0, 0), 0);
    EXPECT_TRUE(SameBytes(ReadToEnd(*s), expected));
  }
  auto again = Open("big.bin", 0);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(SameBytes(ReadToEnd(*again), expected));
}

// Modes 2 and 5 write at the end of the file whatever the position was set to.
TEST_P(Integrity, AppendsLandAtTheEnd) {
  for (const int32_t mode : {2, 5}) {
    SCOPED_TRACE(mode);
    temp_.WriteFile("log.txt", "PREFIX");
    {
      auto s = Open("log.txt", mode);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(s->Seek(0, 0), 0);
      ASSERT_EQ(s->Write("abc", 3), 3u);
      ASSERT_EQ(s->Seek(2, 0), 0);
      ASSERT_EQ(s->Write("de", 2), 2u);
      if (mode == 5) {
        ASSERT_EQ(s->Seek(1, 0), 0);
        EXPECT_EQ(ReadAll(*s), "REFIXabcde");
        ASSERT_EQ(s->Seek(-4, 2), 0);
        ASSERT_EQ(s->Write("f", 1), 1u);
      }
    }
    EXPECT_EQ(temp_.ReadFile("log.txt"), mode == 5 ? "PREFIXabcdef" : "PREFIXabcde");
  }
}

// ---- The 2 GiB boundary ----------------------------------------------------

constexpr int64_t k2GiB = int64_t{1} << 31;

// A file of 2 GiB + 4 KiB that holds 'M' at 2 GiB - 1 and 'N' at 2 GiB, made
// sparse with the OS's own means; skipped where the file system would have to
// write all of it.
class TwoGiB : public Integrity {
 protected:
  void SetUp() override {
    Integrity::SetUp();
    const fs::path path = U8(temp_ / "sparse.bin");
    { std::ofstream create(path, std::ios::binary); }
    std::error_code error;
    fs::resize_file(path, static_cast<uintmax_t>(k2GiB + 4096), error);
    if (error) GTEST_SKIP() << "cannot make a 2 GiB file here: " << error.message();
#ifndef _WIN32
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || st.st_blocks * 512 > (int64_t{1} << 30)) {
      fs::remove(path, error);
      GTEST_SKIP() << "this file system does not keep files sparse";
    }
#endif
    std::fstream marks(path, std::ios::binary | std::ios::in | std::ios::out);
    marks.seekp(static_cast<std::streamoff>(k2GiB - 1));
    marks.write("MN", 2);
    ASSERT_TRUE(marks.good()) << "cannot write the marks";
  }
};

TEST_P(TwoGiB, TellAndSeekAroundTheBoundary) {
  auto s = Open("sparse.bin", 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Seek(INT32_MAX, 0), 0);
  EXPECT_EQ(s->Tell(), INT32_MAX);
  char byte = 0;
  ASSERT_EQ(s->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'M');
  EXPECT_EQ(s->Tell(), -1) << "2 GiB does not fit the position";
  ASSERT_EQ(s->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'N') << "the read past 2 GiB lost its place";
  EXPECT_EQ(s->Tell(), -1);

  // Seeks that end at or past 2 GiB: the OS may make or refuse them; a made one
  // tells -1, a refused one leaves the position where it was.
  const struct {
    int32_t offset;
    int32_t origin;
  } far[] = {{0, 2}, {1, 1}, {INT32_MAX, 1}, {-1, 2}};
  for (const auto& c : far) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
    ASSERT_EQ(s->Seek(INT32_MAX - 1, 0), 0);
    if (c.origin == 1) {
      ASSERT_EQ(s->Read(&byte, 1), 1u);  // now at INT32_MAX
    }
    const int32_t from = c.origin == 1 ? INT32_MAX : INT32_MAX - 1;
    const int32_t result = s->Seek(c.offset, c.origin);
    EXPECT_EQ(s->Tell(), result == 0 ? -1 : from) << "seek gave " << result;
  }

  // From the end back to below the boundary.
  ASSERT_EQ(s->Seek(0, 2), 0);
  ASSERT_EQ(s->Seek(-4097, 2), 0);
  EXPECT_EQ(s->Tell(), INT32_MAX);
  ASSERT_EQ(s->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'M');
}

TEST_P(TwoGiB, WriteAtTheLastTellablePosition) {
  {
    auto s = Open("sparse.bin", 3);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Seek(INT32_MAX, 0), 0);
    ASSERT_EQ(s->Write("W", 1), 1u);
    EXPECT_EQ(s->Tell(), -1);
  }
  std::ifstream in(U8(temp_ / "sparse.bin"), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(k2GiB - 2));
  char bytes[3] = {};
  in.read(bytes, 3);
  EXPECT_EQ(std::string(bytes, 3), std::string("\0WN", 3));
  EXPECT_EQ(fs::file_size(U8(temp_ / "sparse.bin")), static_cast<uintmax_t>(k2GiB + 4096));
}

std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  return info.param == Way::kHandle ? "Handle" : "Stub";
}

INSTANTIATE_TEST_SUITE_P(Ways, Integrity, ::testing::Values(Way::kHandle, Way::kStub), WayName);
INSTANTIATE_TEST_SUITE_P(Ways, TwoGiB, ::testing::Values(Way::kHandle, Way::kStub), WayName);

}  // namespace
}  // namespace veskfs::test
