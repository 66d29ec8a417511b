// Type query, directory creation and files of the platform table, with the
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

// What each open mode asks of the OS, and what it then allows. Probed on a
// file holding "hello": read from the start, then write "XY" after seeking to
// the start.
struct ModeCase {
  const char* name;
  bool creates;    // opens a missing file, making it
  bool truncates;  // empties an existing file
  bool reads;
  bool writes;
  bool appends;  // every write lands at the end, wherever the position stood

  OpenRequest request() const { return RequestOf(name); }
};

constexpr ModeCase kModes[] = {
    {"rb", false, false, true, false, false}, {"wb", true, true, false, true, false},
    {"ab", true, false, false, true, true},   {"rb+", false, false, true, true, false},
    {"wb+", true, true, true, true, false},   {"ab+", true, false, true, true, true},
};

TEST_F(PlatformFiles, OpenFileModesOnExistingFile) {
  const TestCalls& os = calls();
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.WriteFile("old.bin", "hello");
    const FileHandle file = os.openFile(ToPath(dir / "old.bin").c_str(), c.request());
    ASSERT_NE(file, kNoFile);

    char buffer[16] = {};
    ASSERT_EQ(os.seekFile(file, 0, SEEK_SET), 0);
    const int64_t wantRead = c.reads ? (c.truncates ? 0 : 5) : -1;
    EXPECT_EQ(os.readNext(file, buffer, sizeof buffer), wantRead);
    if (wantRead > 0) {
      EXPECT_EQ(std::string(buffer, 5), "hello");
    }

    ASSERT_EQ(os.seekFile(file, 0, SEEK_SET), 0);
    EXPECT_EQ(os.writeNext(file, "XY", 2), c.writes ? 2 : -1);

    const std::string base = c.truncates ? "" : "hello";
    std::string expected = base;
    if (c.writes)
      expected = c.appends ? base + "XY" : "XY" + base.substr(std::min<size_t>(2, base.size()));
    if (c.reads && c.writes) {  // the file itself reads back what it wrote
      ASSERT_EQ(os.seekFile(file, 0, SEEK_SET), 0);
      const int64_t got = os.readNext(file, buffer, sizeof buffer);
      ASSERT_GE(got, 0);
      EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), expected);
    }
    EXPECT_EQ(os.fileSize(file), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(os.closeFile(file), 0);
    EXPECT_EQ(dir.ReadFile("old.bin"), expected);
  }
}

TEST_F(PlatformFiles, OpenFileModesOnMissingFile) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const FileHandle file = calls().openFile(ToPath(dir / "new.bin").c_str(), c.request());
    EXPECT_EQ(file != kNoFile, c.creates);
    if (file != kNoFile) calls().closeFile(file);
    if (!c.creates) {
      EXPECT_EQ(calls().lastError(), ErrorCode::kNotFound);
    }
    EXPECT_EQ(dir.Exists("new.bin"), c.creates);
    if (c.creates) {
      EXPECT_EQ(dir.ReadFile("new.bin"), "");
    }
    // Opening never makes a missing parent.
    EXPECT_EQ(calls().openFile(ToPath(dir / "sub/new.bin").c_str(), c.request()), kNoFile);
    EXPECT_FALSE(dir.Exists("sub"));
  }
}

// An exclusive create makes a missing file and refuses an existing one,
// leaving it as it was; a truncate without create empties only an existing
// file. A request with neither direction opens nothing.
TEST_F(PlatformFiles, OpenFileExclusiveAndTruncate) {
  const TestCalls& os = calls();
  tmp_.WriteFile("old.bin", "hello");
  OpenRequest exclusive;
  exclusive.write = exclusive.create = exclusive.exclusive = true;
  const FileHandle made = os.openFile(W("new.bin").c_str(), exclusive);
  ASSERT_NE(made, kNoFile);
  EXPECT_EQ(os.writeNext(made, "n", 1), 1);
  EXPECT_EQ(os.closeFile(made), 0);
  EXPECT_EQ(tmp_.ReadFile("new.bin"), "n");
  for (const char* name : {"old.bin", "new.bin"}) {
    EXPECT_EQ(os.openFile(W(name).c_str(), exclusive), kNoFile) << name;
    EXPECT_EQ(os.lastError(), ErrorCode::kExists) << name;
  }
  EXPECT_EQ(tmp_.ReadFile("old.bin"), "hello");

  OpenRequest truncate;
  truncate.write = truncate.truncate = true;
  EXPECT_EQ(os.openFile(W("missing.bin").c_str(), truncate), kNoFile);
  EXPECT_EQ(os.lastError(), ErrorCode::kNotFound);
  EXPECT_FALSE(tmp_.Exists("missing.bin"));
  const FileHandle emptied = os.openFile(W("old.bin").c_str(), truncate);
  ASSERT_NE(emptied, kNoFile);
  EXPECT_EQ(os.closeFile(emptied), 0);
  EXPECT_EQ(tmp_.ReadFile("old.bin"), "");

  EXPECT_EQ(os.openFile(W("new.bin").c_str(), OpenRequest{}), kNoFile);
  EXPECT_EQ(os.lastError(), ErrorCode::kBadArgument);
}

// An appending write lands at the end of the file as the OS finds it at that
// write: after another handle made the file longer, and after another handle
// emptied it, whatever the appending handle's own position.
TEST_F(PlatformFiles, AppendingWritesLandAtTheEndOtherHandlesLeft) {
  const TestCalls& os = calls();
  tmp_.WriteFile("log.bin", "abc");
  const FileHandle appender = os.openFile(W("log.bin").c_str(), kModes[5].request());
  ASSERT_NE(appender, kNoFile);
  const FileHandle other = os.openFile(W("log.bin").c_str(), kModes[3].request());
  ASSERT_NE(other, kNoFile);
  ASSERT_EQ(os.seekFile(other, 0, SEEK_END), 3);
  ASSERT_EQ(os.writeNext(other, "defg", 4), 4);
  ASSERT_EQ(os.seekFile(appender, 1, SEEK_SET), 1);
  ASSERT_EQ(os.writeNext(appender, "X", 1), 1);
  EXPECT_EQ(tmp_.ReadFile("log.bin"), "abcdefgX");

  const FileHandle emptier = os.openFile(W("log.bin").c_str(), kModes[1].request());
  ASSERT_NE(emptier, kNoFile);
  EXPECT_EQ(os.closeFile(emptier), 0);
  ASSERT_EQ(os.writeNext(appender, "YZ", 2), 2);
  EXPECT_EQ(tmp_.ReadFile("log.bin"), "YZ");
  EXPECT_EQ(os.closeFile(other), 0);
  EXPECT_EQ(os.closeFile(appender), 0);
}

// A C runtime on POSIX opens a directory for reading; the layer must not.
TEST_F(PlatformFiles, OpenFileRefusesADirectoryInEveryMode) {
  tmp_.MakeDir("dir");
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : {std::string("dir"), std::string("dir/")}) {
      const FileHandle file = calls().openFile(W(name).c_str(), c.request());
      EXPECT_EQ(file, kNoFile) << name;
      EXPECT_EQ(calls().lastError(), ErrorCode::kIsADirectory) << name;
      if (file != kNoFile) calls().closeFile(file);
    }
  }
  EXPECT_TRUE(tmp_.IsDir("dir"));
}

// Seeking past the end writes nothing, so positions beyond 2 GiB and 4 GiB can
// be told without using the disk.
TEST_F(PlatformFiles, SeekGivesTheFull64BitPosition) {
  const TestCalls& os = calls();
  tmp_.WriteFile("small.bin", "x");
  const FileHandle file = os.openFile(W("small.bin").c_str());
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(os.seekFile(file, 0, SEEK_CUR), 0);
  EXPECT_EQ(os.seekFile(file, INT32_MAX, SEEK_SET), int64_t{INT32_MAX});
  EXPECT_EQ(os.seekFile(file, 1, SEEK_CUR), int64_t{1} << 31);
  ASSERT_GE(os.seekFile(file, INT32_MAX, SEEK_CUR), 0);
  EXPECT_EQ(os.seekFile(file, INT32_MAX, SEEK_CUR), (int64_t{1} << 31) + 2 * int64_t{INT32_MAX});
  EXPECT_EQ(os.closeFile(file), 0);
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
  const FileHandle file = calls().openFile(W(name).c_str(), kModes[3].request());
  ASSERT_NE(file, kNoFile);
  char buffer[8] = {};
  EXPECT_EQ(calls().readNext(file, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "raw");
  calls().closeFile(file);

  EXPECT_NE(calls().createDirectory(W("dir\x80").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(tmp_ / "dir\x80"));
#endif
}

// A file opened in one direction refuses the other, and the file stays as it
// was.
TEST_F(PlatformFiles, FileRefusesTheDirectionItWasNotOpenedFor) {
  const TestCalls& os = calls();
  for (const ModeCase& c : {kModes[0], kModes[1], kModes[2]}) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.WriteFile("f.bin", "hello");
    const FileHandle file = os.openFile(ToPath(dir / "f.bin").c_str(), c.request());
    ASSERT_NE(file, kNoFile);
    char buffer[8] = {};
    if (c.reads) {
      EXPECT_EQ(os.readNext(file, buffer, 2), 2);
      EXPECT_EQ(os.writeNext(file, "XY", 2), -1);
      EXPECT_EQ(os.readNext(file, buffer, 2), 2) << "reading goes on where it stood";
      EXPECT_EQ(std::string(buffer, 2), "ll");
    } else {
      EXPECT_EQ(os.writeNext(file, "XY", 2), 2);
      EXPECT_EQ(os.readNext(file, buffer, sizeof buffer), -1);
      EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
    }
    EXPECT_EQ(os.closeFile(file), 0);
    EXPECT_EQ(dir.ReadFile("f.bin"), c.reads ? "hello" : c.appends ? "helloXY" : "XY");
  }
}

// A device opens for reading like a file.
TEST_F(PlatformFiles, ReadOnADevice) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX device path";
#else
  int64_t size = 0;
  const FileHandle file = calls().openFile(ToPath("/dev/null").c_str(), kModes[0].request(), &size);
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(size, -1) << "a device has no length";
  char buffer[16];
  EXPECT_EQ(calls().readNext(file, buffer, sizeof buffer), 0);
  EXPECT_EQ(calls().closeFile(file), 0);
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

    const FileHandle file = calls().openFile(W(relative + "f.txt").c_str(), kModes[1].request());
    ASSERT_NE(file, kNoFile);
    EXPECT_EQ(calls().writeNext(file, "long", 4), 4);
    EXPECT_EQ(calls().closeFile(file), 0);
    EXPECT_EQ(tmp_.ReadFile(relative + "f.txt"), "long");
    EXPECT_EQ(calls().openFile(W(relative).c_str()), kNoFile) << "a directory";

    EXPECT_NE(calls().createDirectory(W(relative + "made").c_str()), 0);
    EXPECT_TRUE(tmp_.IsDir(relative + "made"));
  }
#endif
}

// The positional reads archives use: only an existing file opens, a read is
// short only at the end, and the open file locks nothing (it is rewritten
// while open, as any file the library opens can be).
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

// Files opened for reading: a regular file gives its length, a directory is refused with the
// reason, and the file's own position reads in turn and seeks from every origin.
TEST_F(PlatformFiles, FilesReadInTurn) {
  const TestCalls& os = calls();
  tmp_.WriteFile("file.bin", "0123456789");
  tmp_.MakeDir("dir");
  int64_t size = 99;
  EXPECT_EQ(os.openFile(W("missing").c_str(), kModes[0].request(), &size), kNoFile);
  EXPECT_EQ(os.lastError(), ErrorCode::kNotFound);
  for (const char* name : {"dir", "dir/"}) {
    EXPECT_EQ(os.openFile(W(name).c_str(), kModes[0].request(), &size), kNoFile) << name;
    EXPECT_EQ(os.lastError(), ErrorCode::kIsADirectory) << name;
  }
  EXPECT_EQ(os.openFile(W("file.bin/x").c_str(), kModes[0].request(), &size), kNoFile);
  EXPECT_EQ(os.lastError(), ErrorCode::kNotADirectory);
  EXPECT_EQ(size, 99) << "no size for what did not open";

  const FileHandle file = os.openFile(W("file.bin").c_str(), kModes[0].request(), &size);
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
