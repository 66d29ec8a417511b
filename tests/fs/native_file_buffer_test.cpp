// NativeFile's buffer: reads and writes in every mode give the file's own
// bytes at the positions told, over many buffers' worth and across seeks, and
// make the system calls the buffer is there to save.
#include "fs/native/native_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#endif

#include "core/error.h"
#include "fs/file_system.h"
#include "fs/native/native_file_system.h"
#include "os/os.h"
#include "support/replaced_call.h"
#include "support/temp_dir.h"

namespace veskfs {
namespace {

using FileSystemPtr = std::unique_ptr<IFileSystem>;
using FilePtr = std::unique_ptr<IFile>;

// Bytes that differ from their neighbours, so that a read from a wrong place
// shows.
std::string Content(size_t size) {
  std::string content(size, '\0');
  uint32_t state = 12345;
  for (char& byte : content) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 23);
  }
  return content;
}

class NativeFileBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.reset(OpenNativeBackend(tmp_.path().c_str()));
    ASSERT_NE(fs_, nullptr);
  }
  void TearDown() override { platform::Calls() = platform::DefaultCalls(); }

  test::TempDir tmp_;
  FileSystemPtr fs_;
};

// One step of a walk through a file, and what the two files answered.
struct Step {
  enum Kind { kRead, kSeek, kTell, kError } kind;
  int64_t value;  // the count to read, or the offset to seek to
  int32_t origin;
};

std::string Describe(const Step& step) {
  static const char* const kNames[] = {"read", "seek", "tell", "error"};
  return std::string(kNames[step.kind]) + " " + std::to_string(step.value) + " from " +
         std::to_string(step.origin);
}

// Reads of every size around the two fill sizes, seeks from every origin, in
// and out of the file and before its start, in an order that is the same on
// every run.
std::vector<Step> Walk(size_t fileSize, size_t steps) {
  static const int64_t kCounts[] = {1, 7, 100, 4095, 4096, 4097, 9000, 65535, 65536, 70000};
  std::vector<Step> walk;
  uint32_t state = 99;
  auto next = [&state](uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  const auto size = static_cast<int64_t>(fileSize);
  for (size_t i = 0; i < steps; ++i) {
    const uint32_t pick = next(10);
    if (pick < 5) {
      walk.push_back({Step::kRead, kCounts[next(10)], 0});
    } else if (pick < 8) {
      const auto origin = static_cast<int32_t>(next(3));
      int64_t offset = static_cast<int64_t>(next(static_cast<uint32_t>(size + 200))) - 100;
      if (origin == 2) offset -= size;
      if (origin == 1) offset = static_cast<int64_t>(next(20000)) - 10000;
      walk.push_back({Step::kSeek, offset, origin});
    } else {
      walk.push_back({pick == 8 ? Step::kTell : Step::kError, 0, 0});
    }
  }
  return walk;
}

// Mode 0 and mode 3 (here only read) answer alike, and every read gives the
// file's own bytes from the position told.
TEST_F(NativeFileBufferTest, ReadsAlikeInEveryReadingMode) {
  for (const size_t size : {size_t{5000}, size_t{150000}}) {
    SCOPED_TRACE(size);
    const std::string content = Content(size);
    tmp_.WriteFile("f.bin", content);
    FilePtr own(fs_->CreateFile("f.bin", 0));
    FilePtr stream(fs_->CreateFile("f.bin", 3));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(stream, nullptr);
    std::vector<char> a(70000), b(70000);
    int64_t position = 0;
    for (const Step& step : Walk(size, 400)) {
      SCOPED_TRACE(Describe(step));
      switch (step.kind) {
        case Step::kRead: {
          const auto count = static_cast<uint32_t>(step.value);
          const uint32_t got = own->Read(a.data(), count);
          ASSERT_EQ(got, stream->Read(b.data(), count));
          const auto from = static_cast<size_t>(std::min<int64_t>(position, size));
          ASSERT_EQ(std::string(a.data(), got), content.substr(from, got));
          position += got;
          break;
        }
        case Step::kSeek: {
          const int32_t result = own->Seek(static_cast<int32_t>(step.value), step.origin);
          ASSERT_EQ(result, stream->Seek(static_cast<int32_t>(step.value), step.origin));
          if (result == 0) position = own->Tell64();
          break;
        }
        case Step::kTell:
          ASSERT_EQ(own->Tell(), stream->Tell());
          ASSERT_EQ(own->Tell64(), position);
          break;
        case Step::kError:
          ASSERT_EQ(own->AtEnd(), stream->AtEnd());
          break;
      }
    }
    EXPECT_EQ(own->Size(), static_cast<int64_t>(size));
  }
}

// What the OS was asked to read, in turn.
std::vector<uint32_t> gAsked;
ErrorCode CountingReadNext(platform::FileHandle file, void* buffer, uint32_t count,
                           uint32_t* done) {
  gAsked.push_back(count);
  return platform::DefaultCalls().readNext(file, buffer, count, done);
}

int gSeeks = 0;
ErrorCode CountingSeekFile(platform::FileHandle file, int64_t offset, int origin,
                           int64_t* position) {
  ++gSeeks;
  return platform::DefaultCalls().seekFile(file, offset, origin, position);
}

// A whole small file read at once goes straight into the caller's buffer in
// one call; smaller reads share refills: of 4 KiB at the first read and after
// a seek, of 64 KiB while the file is read on in turn and the OS filled what
// was asked before. Seeks move the OS's position only when a read needs it
// there.
TEST_F(NativeFileBufferTest, ReadsMakeTheCallsABufferSaves) {
  const struct {
    size_t size;
    std::vector<uint32_t> reads;  // 0: seek to 100
    std::vector<uint32_t> asked;
    int seeks;  // of the OS
  } cases[] = {
      {4096, {4096, 1}, {4096, 65536}, 0},  // the second runs into the end
      {4096, {10, 10, 10, 4000}, {4096}, 0},
      {4096, {0, 0, 10}, {4096}, 1},
      {200000, {4096, 4096, 4096}, {4096, 65536}, 0},
      {200000, {70000}, {70000}, 0},
      {200000, {100, 0, 100, 100}, {4096, 4096}, 1},
      {200000, {1, 65535, 1}, {4096, 65536}, 0},
      {200000, {100, 100, 4000, 100}, {4096, 65536}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, read " + std::to_string(c.reads.size()));
    const std::string content = Content(c.size);
    tmp_.WriteFile("f.bin", content);
    FilePtr file(fs_->CreateFile("f.bin", 0));
    ASSERT_NE(file, nullptr);
    gAsked.clear();
    gSeeks = 0;
    std::vector<char> buffer(70000);
    {
      const test::ReplacedCall reads(&platform::Syscalls::readNext, CountingReadNext);
      const test::ReplacedCall seeks(&platform::Syscalls::seekFile, CountingSeekFile);
      for (const uint32_t count : c.reads) {
        if (count == 0) {
          ASSERT_EQ(file->Seek(100, 0), 0);
          continue;
        }
        const int64_t at = file->Tell64();
        const uint32_t got = file->Read(buffer.data(), count);
        ASSERT_EQ(std::string(buffer.data(), got),
                  content.substr(static_cast<size_t>(std::min<int64_t>(at, c.size)), count));
      }
    }
    EXPECT_EQ(gAsked, c.asked);
    EXPECT_EQ(gSeeks, c.seeks);
  }
}

// How many more reads of the OS fail.
int gFailures = 0;
ErrorCode FailingReadNext(platform::FileHandle file, void* buffer, uint32_t count, uint32_t* done) {
  if (gFailures > 0) {
    --gFailures;
    return ErrorCode::kIo;
  }
  return platform::DefaultCalls().readNext(file, buffer, count, done);
}

// A read that fails gives what it had already, keeps the position where those
// bytes end and is no end of the file: the next read goes on from there.
TEST_F(NativeFileBufferTest, AFailedReadLosesNothing) {
  const std::string content = Content(10000);
  tmp_.WriteFile("f.bin", content);
  FilePtr file(fs_->CreateFile("f.bin", 0));
  ASSERT_NE(file, nullptr);
  char buffer[8192];
  ASSERT_EQ(file->Read(buffer, 10), 10u);  // the first 4096 are buffered
  const test::ReplacedCall reads(&platform::Syscalls::readNext, FailingReadNext);
  gFailures = 1;
  EXPECT_EQ(file->Read(buffer, 5000), 4086u) << "what the buffer held";
  EXPECT_EQ(file->AtEnd(), 0);
  EXPECT_EQ(file->Tell(), 4096);
  gFailures = 1;
  ClearError();
  EXPECT_EQ(file->Read(buffer, 8192), 0u);
  EXPECT_NE(LastError(), ErrorCode::kNone);
  EXPECT_EQ(file->Tell(), 4096);
  EXPECT_EQ(file->Read(buffer, 8192), 5904u);
  EXPECT_EQ(std::string(buffer, 5904), content.substr(4096));
  EXPECT_NE(file->AtEnd(), 0);
}

TEST_F(NativeFileBufferTest, AClosedFileDoesNothing) {
  tmp_.WriteFile("f.bin", "abc");
  FilePtr file(fs_->CreateFile("f.bin", 0));
  ASSERT_NE(file, nullptr);
  char buffer[4];
  ASSERT_EQ(file->Read(buffer, 1), 1u);
  EXPECT_TRUE(file->Flush());
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->Close()) << "a second close";
  EXPECT_FALSE(file->Flush());
  EXPECT_EQ(file->Read(buffer, 1), 0u);
  EXPECT_EQ(file->Tell(), -1);
  EXPECT_EQ(file->Seek(0, 0), -1);
  EXPECT_EQ(file->Size(), -1);
  EXPECT_EQ(file->Write("x", 1), 0u);
  EXPECT_EQ(tmp_.ReadFile("f.bin"), "abc");
}

// A pipe has no length and no position of its own to seek to: it is read in
// turn, up to its end.
TEST_F(NativeFileBufferTest, APipeIsReadInTurn) {
#ifdef _WIN32
  GTEST_SKIP() << "named pipes are not files of a directory on Windows";
#else
  const std::string pipe = tmp_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string content = Content(10000);
  std::thread writer([&] {
    std::FILE* out = std::fopen(pipe.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(content.data(), 1, 3000, out);
    std::fflush(out);
    std::fwrite(content.data() + 3000, 1, content.size() - 3000, out);
    std::fclose(out);
  });
  FilePtr file(fs_->CreateFile("pipe", 0));
  ASSERT_NE(file, nullptr);
  std::string got;
  char buffer[5000];
  got.append(buffer, file->Read(buffer, 10));
  EXPECT_EQ(file->Tell(), -1) << "a pipe has no position";
  EXPECT_NE(file->Seek(0, 0), 0);
  for (uint32_t n; (n = file->Read(buffer, sizeof buffer)) != 0;) got.append(buffer, n);
  writer.join();
  EXPECT_EQ(got, content);
  EXPECT_NE(file->AtEnd(), 0);
  EXPECT_EQ(file->Size(), 0);
#endif
}

// A file opened for reading reads, seeks and tells alike over many buffers'
// worth of a file, in steps smaller and larger than a buffer.
TEST_F(NativeFileBufferTest, ReadsOverManyBuffers) {
  std::string content(200 * 1024 + 123, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + i / 7);
  tmp_.WriteFile("big.bin", content);
  FilePtr file(fs_->CreateFile("big.bin", 0));
  ASSERT_NE(file, nullptr);
  std::string got;
  std::vector<char> buffer(64 * 1024 + 3);
  for (size_t step : {size_t{1}, size_t{100}, size_t{4096}, buffer.size(), size_t{7}}) {
    for (int i = 0; i < 5; ++i) {
      const uint32_t n = file->Read(buffer.data(), static_cast<uint32_t>(step));
      got.append(buffer.data(), n);
    }
  }
  ASSERT_EQ(got, content.substr(0, got.size()));
  EXPECT_EQ(file->Tell64(), static_cast<int64_t>(got.size()));
  ASSERT_EQ(file->Seek(1000, SEEK_SET), 0);
  ASSERT_EQ(file->Read(buffer.data(), 10), 10u);
  EXPECT_EQ(std::string(buffer.data(), 10), content.substr(1000, 10));
  ASSERT_EQ(file->Seek(-5, SEEK_END), 0);
  EXPECT_EQ(file->Read(buffer.data(), static_cast<uint32_t>(buffer.size())), 5u);
  EXPECT_EQ(std::string(buffer.data(), 5), content.substr(content.size() - 5));
  EXPECT_NE(file->AtEnd(), 0);
  ASSERT_EQ(file->Seek(0, SEEK_SET), 0);
  EXPECT_EQ(file->AtEnd(), 0);
  EXPECT_EQ(file->Read(buffer.data(), 3), 3u);
  EXPECT_EQ(std::string(buffer.data(), 3), content.substr(0, 3));
  EXPECT_EQ(file->Write("x", 1), 0u) << "opened for reading only";
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(tmp_.ReadFile("big.bin"), content);
}

// Reads, writes and seeks in every mode that can do both or one of them, over a
// file longer than any buffer, against a model of the file: each read gives
// the model's bytes, each position is the model's, and the file ends as the
// model does. The seeks fall inside and outside what a buffer would hold,
// before and after reads that fill it, so that a buffer changed or given up
// along the way would show.
TEST_F(NativeFileBufferTest, FilesFollowAModelAcrossSeeks) {
  constexpr size_t kSize = 200 * 1024 + 123;
  std::string original(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) original[i] = static_cast<char>(i * 131 + i / 7);
  enum Op { kRead, kWrite, kSeekSet, kSeekCur, kSeekEnd };
  const std::vector<std::pair<Op, int64_t>> script = {
      {kRead, 10},      {kRead, 70000},    {kSeekCur, 5}, {kRead, 3},        {kSeekSet, 150000},
      {kRead, 100},     {kSeekCur, -4000}, {kRead, 4096}, {kSeekEnd, -7},    {kRead, 20},
      {kSeekSet, 4096}, {kWrite, 5000},    {kSeekCur, 0}, {kRead, 66000},    {kSeekSet, 1},
      {kWrite, 70000},  {kSeekEnd, 0},     {kWrite, 3},   {kSeekSet, 65530}, {kRead, 12},
      {kSeekSet, 0},    {kRead, 300000},   {kWrite, 10},  {kRead, 5},        {kWrite, 100},
      {kSeekSet, 20},   {kWrite, 7},       {kRead, 4000}, {kWrite, 5000},    {kRead, 9},
  };
  const struct {
    int32_t mode;
    bool reads, writes, truncates;
    size_t size;  // of the file before
  } cases[] = {
      {0, true, false, false, kSize}, {0, true, false, false, 10000}, {3, true, true, false, kSize},
      {4, true, true, true, kSize},   {1, false, true, true, kSize},
  };
  std::string chunk(70000, '\0');
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>('A' + i % 23);
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " on " + std::to_string(c.size) + " bytes");
    test::TempDir dir;
    dir.WriteFile("f.bin", original.substr(0, c.size));
    std::string model = c.truncates ? std::string() : original.substr(0, c.size);
    FileSystemPtr fs(OpenNativeBackend(dir.path().c_str()));
    ASSERT_NE(fs, nullptr);
    FilePtr file(fs->CreateFile("f.bin", c.mode));
    ASSERT_NE(file, nullptr);
    std::vector<char> buffer(300000);
    size_t at = 0;
    for (size_t step = 0; step < script.size(); ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const auto [op, n] = script[step];
      if (op == kRead && c.reads) {
        const uint32_t got = file->Read(buffer.data(), static_cast<uint32_t>(n));
        const size_t expected = at < model.size() ? std::min<size_t>(n, model.size() - at) : 0;
        ASSERT_EQ(got, expected);
        if (got > 0) {
          ASSERT_EQ(std::string(buffer.data(), got), model.substr(at, got));
        }
        at += got;
        if (got < n) {
          ASSERT_EQ(file->Seek(0, SEEK_CUR), 0);  // the end was met: read on after a seek
        }
      } else if (op == kWrite && c.writes) {
        ASSERT_EQ(file->Write(chunk.data(), static_cast<uint32_t>(n)), static_cast<uint32_t>(n));
        if (model.size() < at + n) model.resize(at + n);
        model.replace(at, static_cast<size_t>(n), chunk, 0, static_cast<size_t>(n));
        at += n;
      } else if (op == kSeekSet || op == kSeekCur || op == kSeekEnd) {
        const int origin = op == kSeekSet ? SEEK_SET : op == kSeekCur ? SEEK_CUR : SEEK_END;
        const int64_t base = op == kSeekSet   ? 0
                             : op == kSeekCur ? static_cast<int64_t>(at)
                                              : static_cast<int64_t>(model.size());
        if (base + n < 0) continue;  // before the start: not part of this test
        ASSERT_EQ(file->Seek64(n, origin), 0);
        at = static_cast<size_t>(base + n);
      }
      ASSERT_EQ(file->Tell64(), static_cast<int64_t>(at));
      ASSERT_EQ(file->Size(), static_cast<int64_t>(model.size()));
    }
    EXPECT_TRUE(file->Close());
    EXPECT_EQ(dir.ReadFile("f.bin"), model);
  }
}

// What the OS was asked to write, in turn.
std::vector<uint32_t> gWritten;
ErrorCode CountingWriteNext(platform::FileHandle file, const void* buffer, uint32_t count,
                            uint32_t* done) {
  gWritten.push_back(count);
  return platform::DefaultCalls().writeNext(file, buffer, count, done);
}

// Writes of at least the buffer's size go straight to the OS; smaller ones
// are gathered 4 KiB at a time, and 64 KiB at a time once a file is written in
// volume (64 KiB in turn); a seek starts over. Nothing reaches the OS before
// the buffer is full, a flush, a seek or the close.
TEST_F(NativeFileBufferTest, WritesMakeTheCallsABufferSaves) {
  const struct {
    std::vector<uint32_t> writes;  // 0: seek to 0
    std::vector<uint32_t> asked;
  } cases[] = {
      {{4096}, {4096}},
      {{70000}, {70000}},
      {{10, 10}, {20}},
      {{4000, 100}, {4096, 4}},
      {{100, 4096}, {4096, 100}},  // the buffer is filled before it goes out
      {std::vector<uint32_t>(17, 4096), std::vector<uint32_t>(17, 4096)},
      {{65536, 100, 100, 65536}, {65536, 65536, 200}},
      {{65536, 1000, 1000, 0, 1000}, {65536, 2000, 1000}},
  };
  std::vector<char> data(70000, 'w');
  for (const auto& c : cases) {
    SCOPED_TRACE("writes " + std::to_string(c.writes.size()));
    FilePtr file(fs_->CreateFile("w.bin", 1));
    ASSERT_NE(file, nullptr);
    gWritten.clear();
    {
      const test::ReplacedCall writes(&platform::Syscalls::writeNext, CountingWriteNext);
      for (const uint32_t count : c.writes) {
        if (count == 0) {
          ASSERT_EQ(file->Seek(0, 0), 0);
        } else {
          ASSERT_EQ(file->Write(data.data(), count), count);
        }
      }
      ASSERT_TRUE(file->Close());
    }
    EXPECT_EQ(gWritten, c.asked);
  }
}

// A long file read in turn in small pieces is refilled in ever larger pieces,
// never more than the documented bound.
TEST_F(NativeFileBufferTest, RefillsGrowUpToTheBound) {
  const std::string content = Content(3 * 1024 * 1024);
  tmp_.WriteFile("long.bin", content);
  FilePtr file(fs_->CreateFile("long.bin", 0));
  ASSERT_NE(file, nullptr);
  gAsked.clear();
  std::string got;
  {
    const test::ReplacedCall reads(&platform::Syscalls::readNext, CountingReadNext);
    char buffer[1000];
    for (uint32_t n; (n = file->Read(buffer, sizeof buffer)) != 0;) got.append(buffer, n);
  }
  EXPECT_EQ(got, content);
  ASSERT_FALSE(gAsked.empty());
  EXPECT_EQ(*std::max_element(gAsked.begin(), gAsked.end()), NativeFile::kMaxBuffer);
  EXPECT_LE(NativeFile::kMaxBuffer, 1024u * 1024u);
  EXPECT_LT(gAsked.size(), size_t{40}) << "3 MiB in refills of up to 256 KiB";
}

}  // namespace
}  // namespace veskfs
