// Type query, directory creation and streams of the platform table, with the
// results the library expects of the Windows calls on every OS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/convert.h"
#include "os/os.h"
#include "os/os_calls.h"
#include "support/temp_dir.h"

namespace veskfs::platform {
namespace {

using test::ToPath;

class PlatformFiles : public ::testing::Test {
 protected:
  // The UTF-16 path of an entry below the temporary directory.
  std::basic_string<platform::PathUnit> W(const std::string& relative) const {
    return ToPath(tmp_ / relative);
  }

  test::TempDir tmp_;
};

enum class Kind { kMissing, kFile, kDirectory };

void ExpectKind(FileType type, Kind kind) {
  switch (kind) {
    case Kind::kMissing:
      EXPECT_EQ(type, FileType::kMissing);
      break;
    case Kind::kFile:
      EXPECT_EQ(type, FileType::kFile);
      break;
    case Kind::kDirectory:
      EXPECT_EQ(type, FileType::kDirectory);
      break;
  }
}

TEST_F(PlatformFiles, AttributesTellMissingFileAndDirectory) {
  tmp_.WriteFile("file.txt", "x");
  tmp_.WriteFile(u8"dir/\u00FCn\u00EF.txt", "y");
  const struct {
    const char* relative;
    Kind kind;
  } cases[] = {
      {"missing", Kind::kMissing},
      {"file.txt", Kind::kFile},
      {"dir", Kind::kDirectory},
      {"dir/", Kind::kDirectory},
      {u8"dir/\u00FCn\u00EF.txt", Kind::kFile},
      {"dir/missing/x", Kind::kMissing},
      {"file.txt/x", Kind::kMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    ExpectKind(calls().pathType(W(c.relative).c_str()), c.kind);
  }
  ExpectKind(calls().pathType(ToPath(tmp_.path()).c_str()), Kind::kDirectory);
}

TEST_F(PlatformFiles, AttributesFollowSymbolicLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need privileges on Windows; the POSIX layer follows them";
#else
  tmp_.WriteFile("file.txt", "x");
  tmp_.MakeDir("dir");
  namespace fs = std::filesystem;
  fs::create_symlink(test::U8(tmp_ / "file.txt"), test::U8(tmp_ / "to-file"));
  fs::create_directory_symlink(test::U8(tmp_ / "dir"), test::U8(tmp_ / "to-dir"));
  fs::create_symlink(test::U8(tmp_ / "gone"), test::U8(tmp_ / "dangling"));
  ExpectKind(calls().pathType(W("to-file").c_str()), Kind::kFile);
  ExpectKind(calls().pathType(W("to-dir").c_str()), Kind::kDirectory);
  ExpectKind(calls().pathType(W("dangling").c_str()), Kind::kMissing);
#endif
}

TEST_F(PlatformFiles, CreateDirectoryMakesOneLevelOnly) {
  tmp_.WriteFile("file.txt", "x");
  EXPECT_NE(calls().createDirectory(W("made").c_str()), 0);
  EXPECT_TRUE(tmp_.IsDir("made"));
  // The library names directories with their trailing '/'.
  EXPECT_NE(calls().createDirectory(W("made/child/").c_str()), 0);
  EXPECT_TRUE(tmp_.IsDir("made/child"));

  EXPECT_EQ(calls().createDirectory(W("made").c_str()), 0) << "exists";
  EXPECT_EQ(calls().createDirectory(W("made/child/").c_str()), 0) << "exists";
  EXPECT_EQ(calls().createDirectory(W("no/such/child").c_str()), 0) << "parent missing";
  EXPECT_FALSE(tmp_.Exists("no"));
  EXPECT_EQ(calls().createDirectory(W("file.txt").c_str()), 0) << "a file is there";
  EXPECT_EQ(tmp_.ReadFile("file.txt"), "x");
}

// What each mode string allows. Probed on a file holding "hello": read from the
// start, then write "XY" after seeking to the start.
struct ModeCase {
  const char16_t* mode;
  bool creates;    // opens a missing file, making it
  bool truncates;  // empties an existing file
  bool reads;
  bool writes;
  bool appends;  // every write lands at the end, wherever the position stood
};

constexpr ModeCase kModes[] = {
    {u"rb", false, false, true, false, false}, {u"wb", true, true, false, true, false},
    {u"ab", true, false, false, true, true},   {u"rb+", false, false, true, true, false},
    {u"wb+", true, true, true, true, false},   {u"ab+", true, false, true, true, true},
};

std::string Narrow(const char16_t* text) {
  std::string out;
  while (*text != 0) out += static_cast<char>(*text++);
  return out;
}

TEST_F(PlatformFiles, OpenStreamModesOnExistingFile) {
  const TestCalls& os = calls();
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(Narrow(c.mode));
    test::TempDir dir;
    dir.WriteFile("old.bin", "hello");
    std::FILE* stream = os.openStream(ToPath(dir / "old.bin").c_str(), c.mode);
    ASSERT_NE(stream, nullptr);

    char buffer[16] = {};
    ASSERT_EQ(os.seekStream(stream, 0, SEEK_SET), 0);
    const size_t wantRead = c.reads && !c.truncates ? 5 : 0;
    EXPECT_EQ(os.readStream(buffer, 1, sizeof buffer, stream), wantRead);
    EXPECT_EQ(std::string(buffer, wantRead), std::string("hello", wantRead));

    ASSERT_EQ(os.seekStream(stream, 0, SEEK_SET), 0);
    EXPECT_EQ(os.writeStream("XY", 1, 2, stream), c.writes ? 2u : 0u);

    const std::string base = c.truncates ? "" : "hello";
    std::string expected = base;
    if (c.writes)
      expected = c.appends ? base + "XY" : "XY" + base.substr(std::min<size_t>(2, base.size()));
    if (c.reads && c.writes) {  // the stream itself reads back what it wrote
      ASSERT_EQ(os.seekStream(stream, 0, SEEK_SET), 0);
      const size_t got = os.readStream(buffer, 1, sizeof buffer, stream);
      EXPECT_EQ(std::string(buffer, got), expected);
    }
    const int closed = os.closeStream(stream);
#ifdef _WIN32
    // Wine's runtime reports the refused write of a read-only stream once more
    // when it closes; the library never looks at that result.
    if (c.writes) {
      EXPECT_EQ(closed, 0);
    }
#else
    EXPECT_EQ(closed, 0);
#endif
    EXPECT_EQ(dir.ReadFile("old.bin"), expected);
  }
}

TEST_F(PlatformFiles, OpenStreamModesOnMissingFile) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(Narrow(c.mode));
    test::TempDir dir;
    std::FILE* stream = calls().openStream(ToPath(dir / "new.bin").c_str(), c.mode);
    EXPECT_EQ(stream != nullptr, c.creates);
    if (stream != nullptr) calls().closeStream(stream);
    EXPECT_EQ(dir.Exists("new.bin"), c.creates);
    if (c.creates) {
      EXPECT_EQ(dir.ReadFile("new.bin"), "");
    }
    // Opening never makes a missing parent.
    EXPECT_EQ(calls().openStream(ToPath(dir / "sub/new.bin").c_str(), c.mode), nullptr);
    EXPECT_FALSE(dir.Exists("sub"));
  }
}

// A C runtime on POSIX opens a directory for reading; the layer must not.
TEST_F(PlatformFiles, OpenStreamRefusesADirectoryInEveryMode) {
  tmp_.MakeDir("dir");
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(Narrow(c.mode));
    for (const std::string& name : {std::string("dir"), std::string("dir/")}) {
      std::FILE* stream = calls().openStream(W(name).c_str(), c.mode);
      EXPECT_EQ(stream, nullptr) << name;
      if (stream != nullptr) calls().closeStream(stream);
    }
  }
  EXPECT_TRUE(tmp_.IsDir("dir"));
}

// Seeking past the end writes nothing, so positions beyond 2 GiB and 4 GiB can
// be told without using the disk.
TEST_F(PlatformFiles, TellGivesTheFull64BitPosition) {
  const TestCalls& os = calls();
  tmp_.WriteFile("small.bin", "x");
  std::FILE* stream = os.openStream(W("small.bin").c_str(), u"rb");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(os.tellStream(stream), 0);
  ASSERT_EQ(os.seekStream(stream, INT32_MAX, SEEK_SET), 0);
  EXPECT_EQ(os.tellStream(stream), int64_t{INT32_MAX});
  ASSERT_EQ(os.seekStream(stream, 1, SEEK_CUR), 0);
  EXPECT_EQ(os.tellStream(stream), int64_t{1} << 31);
  ASSERT_EQ(os.seekStream(stream, INT32_MAX, SEEK_CUR), 0);
  ASSERT_EQ(os.seekStream(stream, INT32_MAX, SEEK_CUR), 0);
  EXPECT_EQ(os.tellStream(stream), (int64_t{1} << 31) + 2 * int64_t{INT32_MAX});
  EXPECT_EQ(os.closeStream(stream), 0);
  EXPECT_EQ(tmp_.ReadFile("small.bin"), "x");
}

// On POSIX a name is bytes; one that is not UTF-8 converts to UTF-16 and still
// reaches the same file.
TEST_F(PlatformFiles, NonUtf8NameReachesTheSameFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16; only POSIX names can be any bytes";
#else
  const std::string name = "bad\xFF\xC0\xAF.bin";
  {
    std::ofstream out(tmp_ / name, std::ios::binary);
    out << "raw";
  }
  ASSERT_TRUE(std::filesystem::exists(tmp_ / name));
  ExpectKind(calls().pathType(W(name).c_str()), Kind::kFile);
  std::FILE* stream = calls().openStream(W(name).c_str(), u"rb+");
  ASSERT_NE(stream, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(calls().readStream(buffer, 1, sizeof buffer, stream), 3u);
  EXPECT_EQ(std::string(buffer, 3), "raw");
  calls().closeStream(stream);

  EXPECT_NE(calls().createDirectory(W("dir\x80").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(tmp_ / "dir\x80"));
#endif
}

// A stream opened for reading reads, seeks and tells alike over many buffers'
// worth of a file, in steps smaller and larger than a buffer.
TEST_F(PlatformFiles, ReadStreamOverManyBuffers) {
  std::string content(200 * 1024 + 123, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + i / 7);
  tmp_.WriteFile("big.bin", content);
  const TestCalls& os = calls();
  std::FILE* stream = os.openStream(W("big.bin").c_str(), u"rb");
  ASSERT_NE(stream, nullptr);
  std::string got;
  std::vector<char> buffer(64 * 1024 + 3);
  for (size_t step : {size_t{1}, size_t{100}, size_t{4096}, buffer.size(), size_t{7}}) {
    for (int i = 0; i < 5; ++i) {
      const size_t n = os.readStream(buffer.data(), 1, step, stream);
      got.append(buffer.data(), n);
    }
  }
  ASSERT_EQ(got, content.substr(0, got.size()));
  EXPECT_EQ(os.tellStream(stream), static_cast<int64_t>(got.size()));
  ASSERT_EQ(os.seekStream(stream, 1000, SEEK_SET), 0);
  ASSERT_EQ(os.readStream(buffer.data(), 1, 10, stream), 10u);
  EXPECT_EQ(std::string(buffer.data(), 10), content.substr(1000, 10));
  ASSERT_EQ(os.seekStream(stream, -5, SEEK_END), 0);
  EXPECT_EQ(os.readStream(buffer.data(), 1, buffer.size(), stream), 5u);
  EXPECT_EQ(std::string(buffer.data(), 5), content.substr(content.size() - 5));
  EXPECT_NE(os.eofStream(stream), 0);
  ASSERT_EQ(os.seekStream(stream, 0, SEEK_SET), 0);
  EXPECT_EQ(os.eofStream(stream), 0);
  EXPECT_EQ(os.readStream(buffer.data(), 1, 3, stream), 3u);
  EXPECT_EQ(std::string(buffer.data(), 3), content.substr(0, 3));
  EXPECT_EQ(os.writeStream("x", 1, 1, stream), 0u) << "opened for reading only";
  EXPECT_EQ(os.closeStream(stream), 0);
  EXPECT_EQ(tmp_.ReadFile("big.bin"), content);
}

// Reads, writes and seeks in every mode that can do both or one of them, over a
// file longer than any stream buffer, against a model of the file: each read
// gives the model's bytes, each position is the model's, and the file ends as
// the model does. The seeks fall inside and outside what a buffer would hold,
// before and after reads that fill it, so that a buffer changed or given up
// along the way would show.
TEST_F(PlatformFiles, StreamsFollowAModelAcrossSeeks) {
  const TestCalls& os = calls();
  constexpr size_t kSize = 200 * 1024 + 123;
  std::string original(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) original[i] = static_cast<char>(i * 131 + i / 7);
  enum Op { kRead, kWrite, kSeekSet, kSeekCur, kSeekEnd };
  const std::vector<std::pair<Op, int64_t>> script = {
      {kRead, 10},      {kRead, 70000},    {kSeekCur, 5}, {kRead, 3},        {kSeekSet, 150000},
      {kRead, 100},     {kSeekCur, -4000}, {kRead, 4096}, {kSeekEnd, -7},    {kRead, 20},
      {kSeekSet, 4096}, {kWrite, 5000},    {kSeekCur, 0}, {kRead, 66000},    {kSeekSet, 1},
      {kWrite, 70000},  {kSeekEnd, 0},     {kWrite, 3},   {kSeekSet, 65530}, {kRead, 12},
      {kSeekSet, 0},    {kRead, 300000},
  };
  const struct {
    const char16_t* mode;
    bool reads, writes, truncates;
    size_t size;  // of the file before
  } cases[] = {
      {u"rb", true, false, false, kSize}, {u"rb", true, false, false, 10000},
      {u"rb+", true, true, false, kSize}, {u"wb+", true, true, true, kSize},
      {u"wb", false, true, true, kSize},
  };
  std::string chunk(70000, '\0');
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>('A' + i % 23);
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.mode) + " on " + std::to_string(c.size) + " bytes");
    test::TempDir dir;
    dir.WriteFile("f.bin", original.substr(0, c.size));
    std::string model = c.truncates ? std::string() : original.substr(0, c.size);
    std::FILE* stream = os.openStream(ToPath(dir / "f.bin").c_str(), c.mode);
    ASSERT_NE(stream, nullptr);
    std::vector<char> buffer(300000);
    size_t at = 0;
    for (size_t step = 0; step < script.size(); ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const auto [op, n] = script[step];
      if (op == kRead && c.reads) {
        const size_t got = os.readStream(buffer.data(), 1, static_cast<size_t>(n), stream);
        const size_t expected = at < model.size() ? std::min<size_t>(n, model.size() - at) : 0;
        ASSERT_EQ(got, expected);
        if (got > 0) {
          ASSERT_EQ(std::string(buffer.data(), got), model.substr(at, got));
        }
        at += got;
      } else if (op == kWrite && c.writes) {
        ASSERT_EQ(os.writeStream(chunk.data(), 1, static_cast<size_t>(n), stream),
                  static_cast<size_t>(n));
        if (model.size() < at + n) model.resize(at + n);
        model.replace(at, static_cast<size_t>(n), chunk, 0, static_cast<size_t>(n));
        at += n;
      } else if (op == kSeekSet || op == kSeekCur || op == kSeekEnd) {
        const int origin = op == kSeekSet ? SEEK_SET : op == kSeekCur ? SEEK_CUR : SEEK_END;
        const int64_t base = op == kSeekSet   ? 0
                             : op == kSeekCur ? static_cast<int64_t>(at)
                                              : static_cast<int64_t>(model.size());
        if (base + n < 0) continue;  // before the start: not part of this test
        ASSERT_EQ(os.seekStream(stream, n, origin), 0);
        at = static_cast<size_t>(base + n);
      }
      ASSERT_EQ(os.tellStream(stream), static_cast<int64_t>(at));
    }
    EXPECT_EQ(os.closeStream(stream), 0);
    EXPECT_EQ(dir.ReadFile("f.bin"), model);
  }
}

// Straight after an operation in the direction a stream was opened for, the
// other direction moves nothing: no write into the buffer of what was read, no
// read of the buffer's unwritten room.
TEST_F(PlatformFiles, StreamRefusesTheDirectionItWasNotOpenedFor) {
  const TestCalls& os = calls();
  const struct {
    const char16_t* mode;
    bool readsFirst;
    std::string after;
  } cases[] = {
      {u"rb", true, "hello"},
      {u"wb", false, "XY"},
      {u"ab", false, "helloXY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.mode));
    test::TempDir dir;
    dir.WriteFile("f.bin", "hello");
    std::FILE* stream = os.openStream(ToPath(dir / "f.bin").c_str(), c.mode);
    ASSERT_NE(stream, nullptr);
    char buffer[8] = {};
    if (c.readsFirst) {
      EXPECT_EQ(os.readStream(buffer, 1, 2, stream), 2u);
      EXPECT_EQ(os.writeStream("XY", 1, 2, stream), 0u);
      EXPECT_EQ(os.readStream(buffer, 1, 2, stream), 2u) << "reading goes on where it stood";
      EXPECT_EQ(std::string(buffer, 2), "ll");
    } else {
      EXPECT_EQ(os.writeStream("XY", 1, 2, stream), 2u);
      EXPECT_EQ(os.readStream(buffer, 1, sizeof buffer, stream), 0u);
      EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
      EXPECT_EQ(os.flushStream(stream), 0);
    }
    os.closeStream(stream);
    EXPECT_EQ(dir.ReadFile("f.bin"), c.after);
  }
}

// A device opens for reading like a file.
TEST_F(PlatformFiles, ReadStreamOnADevice) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX device path";
#else
  std::FILE* stream = calls().openStream(ToPath("/dev/null").c_str(), u"rb");
  ASSERT_NE(stream, nullptr);
  char buffer[16];
  EXPECT_EQ(calls().readStream(buffer, 1, sizeof buffer, stream), 0u);
  EXPECT_NE(calls().eofStream(stream), 0);
  EXPECT_EQ(calls().closeStream(stream), 0);
#endif
}

// A path reaches its entry whole at any length, also past the room on the stack
// that the layer gives paths of ordinary length, ASCII or not.
TEST_F(PlatformFiles, LongPathsReachTheirEntries) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows paths without the \\\\?\\ prefix stop at MAX_PATH";
#else
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "\xC3\xA9";
  for (const std::string& part : {std::string(200, 'a'), accented}) {
    std::string relative;
    for (int level = 0; level < 6; ++level) relative += part + std::to_string(level) + "/";
    SCOPED_TRACE(relative.size());
    std::filesystem::create_directories(test::U8(tmp_ / relative));
    ExpectKind(calls().pathType(W(relative).c_str()), Kind::kDirectory);
    ExpectKind(calls().pathType(W(relative + "missing").c_str()), Kind::kMissing);

    std::FILE* stream = calls().openStream(W(relative + "f.txt").c_str(), u"wb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(calls().writeStream("long", 1, 4, stream), 4u);
    EXPECT_EQ(calls().closeStream(stream), 0);
    EXPECT_EQ(tmp_.ReadFile(relative + "f.txt"), "long");
    EXPECT_EQ(calls().openStream(W(relative).c_str(), u"rb"), nullptr) << "a directory";

    EXPECT_NE(calls().createDirectory(W(relative + "made").c_str()), 0);
    EXPECT_TRUE(tmp_.IsDir(relative + "made"));
  }
#endif
}

// The positional reads archives use: only an existing file opens, a read is
// short only at the end, and the open file locks nothing (it is rewritten
// while open, as a stream's file can be).
TEST_F(PlatformFiles, FilesReadAtOffsets) {
  const TestCalls& os = calls();
  tmp_.WriteFile("file.bin", "0123456789");
  tmp_.MakeDir("dir");
  EXPECT_EQ(os.openFile(W("missing").c_str()), kNoFile);
  EXPECT_EQ(os.openFile(W("dir").c_str()), kNoFile);
  const FileHandle file = os.openFile(W("file.bin").c_str());
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(os.fileSize(file), 10);
  const struct {
    uint64_t offset;
    uint32_t count;
    const char* expected;
  } reads[] = {
      {0, 4, "0123"}, {6, 4, "6789"}, {8, 5, "89"}, {10, 3, ""}, {1000, 3, ""}, {3, 0, ""},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.offset);
    char buffer[16] = {};
    const int64_t n = os.readAt(file, buffer, r.count, r.offset);
    ASSERT_EQ(n, static_cast<int64_t>(std::string(r.expected).size()));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), r.expected);
  }
  tmp_.WriteFile("file.bin", "abcdefghijkl");
  EXPECT_EQ(tmp_.ReadFile("file.bin"), "abcdefghijkl") << "the open file locked its content";
  EXPECT_EQ(os.fileSize(file), 12);
  char buffer[4] = {};
  ASSERT_EQ(os.readAt(file, buffer, 2, 10), 2);
  EXPECT_EQ(std::string(buffer, 2), "kl");
  EXPECT_EQ(os.closeFile(file), 0);
}

// Files opened for reading through the library's own buffer: a regular file
// gives its length, a directory is refused with the reason, and the file's own
// position reads in turn and seeks from every origin.
TEST_F(PlatformFiles, FilesReadInTurn) {
  const TestCalls& os = calls();
  tmp_.WriteFile("file.bin", "0123456789");
  tmp_.MakeDir("dir");
  int64_t size = 99;
  EXPECT_EQ(os.openRead(W("missing").c_str(), &size), kNoFile);
  EXPECT_EQ(os.lastError(), ErrorCode::kNotFound);
  for (const char* name : {"dir", "dir/"}) {
    EXPECT_EQ(os.openRead(W(name).c_str(), &size), kNoFile) << name;
    EXPECT_EQ(os.lastError(), ErrorCode::kIsADirectory) << name;
  }
  EXPECT_EQ(os.openRead(W("file.bin/x").c_str(), &size), kNoFile);
  EXPECT_EQ(os.lastError(), ErrorCode::kNotADirectory);
  EXPECT_EQ(size, 99) << "no size for what did not open";

  const FileHandle file = os.openRead(W("file.bin").c_str(), &size);
  ASSERT_NE(file, kNoFile);
  EXPECT_TRUE(size == 10 || size == kUnmeasured) << size;
  EXPECT_EQ(os.fileSize(file), 10);
  const struct {
    int64_t offset;
    int origin;
    int64_t position;  // -1: the seek fails
    const char* read;  // what 3 bytes from there read
  } steps[] = {
      {0, SEEK_CUR, 0, "012"}, {0, SEEK_CUR, 3, "345"},   {-2, SEEK_END, 8, "89"},
      {1, SEEK_SET, 1, "123"}, {-1, SEEK_SET, -1, "456"}, {20, SEEK_SET, 20, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.offset) + " from " + std::to_string(step.origin));
    EXPECT_EQ(os.seekFile(file, step.offset, step.origin), step.position);
    char buffer[4] = {};
    const int64_t n = os.readNext(file, buffer, 3);
    ASSERT_EQ(n, static_cast<int64_t>(std::string(step.read).size()));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), step.read);
  }
  EXPECT_EQ(os.closeFile(file), 0);
}

}  // namespace
}  // namespace veskfs::platform
