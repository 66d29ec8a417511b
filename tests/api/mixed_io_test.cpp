// Reads and writes in turn on one file, in every open mode, through a file
// handle and through a stream stub: what each call returns, the bytes the reads
// hand out and the file's bytes once it is closed. The C runtimes differ here
// (one read after a write hands out the buffer's unwritten room, one write
// after a read lands in the buffer of what was read); the library makes every
// build behave as C defines it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/api_helpers.h"
#include "api/file_access.h"

namespace veskfs::test {
namespace {

constexpr char kStart[] = "0123456789";  // f.bin before every sequence

enum class Op { kRead, kWrite, kSeek, kTell, kFlush };

struct Step {
  Op op;
  std::string text;    // kWrite: the bytes
  int32_t count = 0;   // kRead: bytes asked for; kSeek: the offset
  int32_t origin = 0;  // kSeek
};

Step R(int32_t count) {
  return {Op::kRead, "", count};
}
Step W(const std::string& text) {
  return {Op::kWrite, text};
}
Step S(int32_t offset, int32_t origin) {
  return {Op::kSeek, "", offset, origin};
}
Step T() {
  return {Op::kTell, ""};
}
Step F() {
  return {Op::kFlush, ""};
}

struct Sequence {
  int32_t mode;
  std::vector<Step> steps;
  std::vector<int64_t> results;  // one a step: a count, a seek's 0, a position, a flush's bool
  std::string read;              // what the reads handed out, in order
  std::string after;             // the file once closed
};

std::string Describe(const Sequence& s) {
  std::string text = "mode " + std::to_string(s.mode) + ":";
  for (const Step& step : s.steps) {
    switch (step.op) {
      case Op::kRead:
        text += " R" + std::to_string(step.count);
        break;
      case Op::kWrite:
        text += " W\"" + step.text + "\"";
        break;
      case Op::kSeek:
        text += " S" + std::to_string(step.count) + "/" + std::to_string(step.origin);
        break;
      case Op::kTell:
        text += " T";
        break;
      case Op::kFlush:
        text += " F";
        break;
    }
  }
  return text;
}

void RunSequence(Access& file, const Sequence& s, const TempDir& tmp) {
  std::vector<int64_t> results;
  std::string read;
  for (const Step& step : s.steps) {
    switch (step.op) {
      case Op::kRead: {
        // Room past the count, filled with a mark: nothing may be written there.
        std::string buffer(static_cast<size_t>(step.count) + 4, '#');
        const uint32_t got = file.Read(&buffer[0], static_cast<uint32_t>(step.count));
        results.push_back(got);
        ASSERT_LE(got, static_cast<uint32_t>(step.count));
        read.append(buffer, 0, got);
        EXPECT_EQ(buffer.substr(got), std::string(buffer.size() - got, '#'));
        break;
      }
      case Op::kWrite:
        results.push_back(file.Write(step.text.data(), static_cast<uint32_t>(step.text.size())));
        break;
      case Op::kSeek:
        results.push_back(file.Seek(step.count, step.origin));
        break;
      case Op::kTell:
        results.push_back(file.Tell());
        break;
      case Op::kFlush:
        results.push_back(file.Flush() ? 1 : 0);
        break;
    }
  }
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(results, s.results);
  EXPECT_EQ(read, s.read);
  EXPECT_EQ(tmp.ReadFile("f.bin"), s.after);
}

const Sequence kSequences[] = {
    // Writing only: a read hands out nothing, whatever came before.
    {1, {W("abc"), R(4)}, {3, 0}, "", "abc"},
    {1, {R(4), W("abc"), S(0, 0), R(4)}, {0, 3, 0, 0}, "", "abc"},
    {2, {W("abc"), R(4), T()}, {3, 0, 13}, "", "0123456789abc"},
    // Reading only: a write writes nothing and leaves the position.
    {0, {R(2), W("xy"), R(2)}, {2, 0, 2}, "0123", kStart},
    {0, {W("xy"), T(), R(3)}, {0, 0, 3}, "012", kStart},
    {0, {S(8, 0), W("xy"), R(5)}, {0, 0, 2}, "89", kStart},
    // Reading and writing: each lands where the other left the position.
    {3, {W("XY"), R(2)}, {2, 2}, "23", "XY23456789"},
    {3, {R(2), W("ZZ"), R(2)}, {2, 2, 2}, "0145", "01ZZ456789"},
    {3, {R(2), W("ZZ"), T(), W("!"), R(1)}, {2, 2, 4, 1, 1}, "015", "01ZZ!56789"},
    {3, {R(20), W("!"), S(0, 0), R(20)}, {10, 1, 0, 11}, "01234567890123456789!", "0123456789!"},
    {3, {W("XY"), F(), R(2), W("Q")}, {2, 1, 2, 1}, "23", "XY23Q56789"},
    {4, {W("abc"), R(4)}, {3, 0}, "", "abc"},
    {4, {W("abcdef"), S(0, 0), R(3), W("XY"), R(10)}, {6, 0, 3, 2, 1}, "abcf", "abcXYf"},
    {4, {R(4), W("abc"), S(-2, 1), R(4)}, {0, 3, 0, 2}, "bc", "abc"},
    // Append: every write goes to the end, and a read follows from there.
    {5, {R(3), W("ab"), R(3), S(0, 0), R(3)}, {3, 2, 0, 0, 3}, "012012", "0123456789ab"},
    {5, {R(3), W("ab"), T()}, {3, 2, 12}, "012", "0123456789ab"},
};

class MixedReadWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OpenDir(tmp_.path());
    ASSERT_NE(dir_, nullptr);
    veskFSMountPath("mixed:", tmp_.path().c_str());
  }
  void TearDown() override { veskFSUnmountPath("mixed:"); }

  TempDir tmp_;
  DirPtr dir_;
};

TEST_F(MixedReadWrite, ThroughAFileHandle) {
  for (const Sequence& s : kSequences) {
    SCOPED_TRACE(Describe(s));
    tmp_.WriteFile("f.bin", kStart);
    veskfsFileHandle* file = veskfsCreateFileIndir(dir_.get(), "f.bin", s.mode);
    ASSERT_NE(file, nullptr);
    HandleAccess access(file);
    RunSequence(access, s, tmp_);
  }
}

TEST_F(MixedReadWrite, ThroughAStreamStub) {
  for (const Sequence& s : kSequences) {
    SCOPED_TRACE(Describe(s));
    tmp_.WriteFile("f.bin", kStart);
    StreamStub* stub = veskFSCreateStub("mixed:f.bin", s.mode);
    ASSERT_NE(stub, nullptr);
    StubAccess access(stub);
    RunSequence(access, s, tmp_);
  }
}

}  // namespace
}  // namespace veskfs::test
