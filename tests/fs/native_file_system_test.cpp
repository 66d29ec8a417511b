// NativeFileSystem: opening on a root, the open modes and the directories they
// make, the existence tests and the declined operations.
#include "fs/native/native_file_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "fs/file_system.h"
#include "os/os.h"
#include "os/os_path.h"
#include "support/temp_dir.h"

namespace veskfs {
namespace {

using FileSystemPtr = std::unique_ptr<IFileSystem>;
using FilePtr = std::unique_ptr<IFile>;

std::string Utf8(const OsString& path) {
  PathString out;
  OsToUtf8(path.c_str(), path.size(), out);
  return out;
}

std::string RootOf(const IFileSystem* fs) {
  const auto* native = dynamic_cast<const NativeFileSystem*>(fs);
  if (native == nullptr) return "(not a NativeFileSystem)";
  return Utf8(native->root());
}

// Every directory the backend asks the platform to make, in order.
std::vector<std::string> gMade;

ErrorCode RecordingCreateDirectory(const platform::PathUnit* path) {
  gMade.push_back(Utf8(path));
  return platform::DefaultCalls().createDirectory(path);
}

class NativeFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMade.clear();
    platform::Calls().createDirectory = RecordingCreateDirectory;
  }
  void TearDown() override { platform::Calls() = platform::DefaultCalls(); }

  FileSystemPtr Open(const std::string& path) const {
    return FileSystemPtr(OpenNativeBackend(path.c_str()));
  }
  FileSystemPtr OpenTmp() const {
    FileSystemPtr fs = Open(tmp_.path());
    EXPECT_NE(fs, nullptr);
    return fs;
  }
  std::string Root() const { return tmp_.path() + "/"; }

  test::TempDir tmp_;
};

std::string Backslashed(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

TEST_F(NativeFileSystemTest, RootEndsInOneSlash) {
  tmp_.MakeDir("data");
  const std::string data = tmp_ / "data";
  const std::string want = data + "/";
  const std::string inputs[] = {
      data,        data + "/", Backslashed(data), Backslashed(data) + "\\",
      data + ":",  // a directory part cut at its ':'
      data + "/:",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    FileSystemPtr fs = Open(input);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(RootOf(fs.get()), want);
  }
}

TEST_F(NativeFileSystemTest, OnlyOneTrailingColonIsDropped) {
#ifdef _WIN32
  GTEST_SKIP() << "':' cannot be part of a Windows file name";
#else
  tmp_.MakeDir("x:");
  tmp_.MakeDir("y");
  FileSystemPtr fs = Open(tmp_ / "x::");
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(RootOf(fs.get()), tmp_ / "x:/");
  EXPECT_EQ(Open(tmp_ / "y::"), nullptr) << "y: is not there";
#endif
}

TEST_F(NativeFileSystemTest, OnlyAnExistingDirectoryOpens) {
  tmp_.WriteFile("file.txt", "x");
  EXPECT_EQ(OpenNativeBackend(nullptr), nullptr);
  const std::string inputs[] = {
      "",
      ":",
      tmp_ / "file.txt",
      tmp_ / "file.txt:",
      tmp_ / "file.txt/",
      tmp_ / "missing",
      tmp_ / "missing/",
  };
  for (const std::string& input : inputs) {
    EXPECT_EQ(Open(input), nullptr) << input;
  }
}

// Restores the current directory when the test ends.
class CurrentDirectory {
 public:
  CurrentDirectory() : saved_(std::filesystem::current_path()) {}
  ~CurrentDirectory() { std::filesystem::current_path(saved_); }
  void Set(const std::string& path) { std::filesystem::current_path(test::U8(path)); }

 private:
  std::filesystem::path saved_;
};

// A relative root stays relative: each operation finds it anew in whatever the
// current directory is then.
TEST_F(NativeFileSystemTest, RelativeRootIsResolvedAtEachUse) {
  tmp_.WriteFile("one/data/f.txt", "1");
  tmp_.WriteFile("two/data/g.txt", "2");
  CurrentDirectory cwd;
  cwd.Set(tmp_ / "one");
  FileSystemPtr fs = Open("data:");
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(RootOf(fs.get()), "data/");

  uint8_t exists = 0;
  ASSERT_TRUE(fs->IsFileExist("f.txt", &exists));
  EXPECT_EQ(exists, 1);

  cwd.Set(tmp_ / "two");
  ASSERT_TRUE(fs->IsFileExist("f.txt", &exists));
  EXPECT_EQ(exists, 0);
  ASSERT_TRUE(fs->IsFileExist("g.txt", &exists));
  EXPECT_EQ(exists, 1);
  FilePtr made(fs->CreateFile("sub/new.bin", 1));
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(gMade, std::vector<std::string>{"data/sub/"});
  made.reset();
  EXPECT_TRUE(tmp_.Exists("two/data/sub/new.bin"));
  EXPECT_FALSE(tmp_.Exists("one/data/sub"));
}

// What each open mode allows, probed on a file holding "hello": read from the
// start, then write "XY" after seeking to the start.
struct ModeCase {
  int32_t mode;
  bool creates;
  bool truncates;
  bool reads;
  bool writes;
  bool appends;  // every write lands at the end, wherever Seek put the position
};

constexpr ModeCase kModes[] = {
    {0, false, false, true, false, false}, {1, true, true, false, true, false},
    {2, true, false, false, true, true},   {3, false, false, true, true, false},
    {4, true, true, true, true, false},    {5, true, false, true, true, true},
};

// Opens "old.bin" (holding "hello") and "new.bin" (missing) in mode, expecting
// the behaviour of c.
void ProbeMode(IFileSystem& fs, const test::TempDir& dir, int32_t mode, const ModeCase& c) {
  dir.WriteFile("old.bin", "hello");
  FilePtr file(fs.CreateFile("old.bin", mode));
  ASSERT_NE(file, nullptr);
  char buffer[16] = {};
  ASSERT_EQ(file->Seek(0, 0), 0);
  const uint32_t wantRead = c.reads && !c.truncates ? 5 : 0;
  EXPECT_EQ(file->Read(buffer, sizeof buffer), wantRead);
  ASSERT_EQ(file->Seek(0, 0), 0);
  EXPECT_EQ(file->Write("XY", 2), c.writes ? 2u : 0u);

  const std::string base = c.truncates ? "" : "hello";
  std::string expected = base;
  if (c.writes) expected = c.appends ? base + "XY" : "XY" + base.substr(base.empty() ? 0 : 2);
  if (c.reads && c.writes) {
    ASSERT_EQ(file->Seek(0, 0), 0);
    const uint32_t got = file->Read(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got), expected);
  }
  file.reset();
  EXPECT_EQ(dir.ReadFile("old.bin"), expected);

  FilePtr created(fs.CreateFile("new.bin", mode));
  EXPECT_EQ(created != nullptr, c.creates);
  created.reset();
  EXPECT_EQ(dir.Exists("new.bin"), c.creates);
}

TEST_F(NativeFileSystemTest, OpenModes) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    test::TempDir dir;
    FileSystemPtr fs = Open(dir.path());
    ASSERT_NE(fs, nullptr);
    ProbeMode(*fs, dir, c.mode, c);
  }
}

TEST_F(NativeFileSystemTest, WritingModesMakeMissingDirectoriesParentFirst) {
  for (const int32_t mode : {1, 2, 4, 5}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    test::TempDir dir;
    FileSystemPtr fs = Open(dir.path());
    ASSERT_NE(fs, nullptr);
    gMade.clear();
    FilePtr file(fs->CreateFile("a/b/c.bin", mode));
    EXPECT_NE(file, nullptr);
    const std::string root = dir.path() + "/";
    EXPECT_EQ(gMade, (std::vector<std::string>{root + "a/", root + "a/b/"}));
    file.reset();
    EXPECT_EQ(dir.Listing(), "a/\na/b/\na/b/c.bin\n");
    EXPECT_EQ(dir.ReadFile("a/b/c.bin"), "");

    gMade.clear();  // now the first open succeeds
    file.reset(fs->CreateFile("a/b/c.bin", mode));
    EXPECT_NE(file, nullptr);
    EXPECT_TRUE(gMade.empty());
  }
}

TEST_F(NativeFileSystemTest, ReadingModesMakeNoDirectories) {
  FileSystemPtr fs = OpenTmp();
  for (const int32_t mode : {0, 3}) {
    EXPECT_EQ(FilePtr(fs->CreateFile("a/b/c.bin", mode)), nullptr) << mode;
  }
  EXPECT_TRUE(gMade.empty());
  EXPECT_EQ(tmp_.Listing(), "");
}

// A directory where the file should be makes every open fail; no name before
// a '/' means no directory is tried.
TEST_F(NativeFileSystemTest, DirectoryInTheFilesPlaceFailsEveryMode) {
  tmp_.MakeDir("c.bin");
  tmp_.MakeDir("sub/c.bin");
  FileSystemPtr fs = OpenTmp();
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    gMade.clear();
    EXPECT_EQ(FilePtr(fs->CreateFile("c.bin", c.mode)), nullptr);
    EXPECT_TRUE(gMade.empty());
    EXPECT_EQ(FilePtr(fs->CreateFile("sub/c.bin", c.mode)), nullptr);
    // The ancestors are tried whatever made the first open fail.
    if (c.creates) {
      EXPECT_EQ(gMade, std::vector<std::string>{Root() + "sub/"});
    } else {
      EXPECT_TRUE(gMade.empty());
    }
  }
  EXPECT_EQ(tmp_.Listing(), "c.bin/\nsub/\nsub/c.bin/\n");
}

// The root itself ends in '/', so the first directory tried is the root with a
// second '/'; it exists, and the scan goes on.
TEST_F(NativeFileSystemTest, RelativePartStartingWithSlash) {
  FileSystemPtr fs = OpenTmp();
  FilePtr file(fs->CreateFile("/a/c.bin", 1));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(gMade, (std::vector<std::string>{Root() + "/", Root() + "/a/"}));
  EXPECT_EQ(file->Write("z", 1), 1u);
  file.reset();
  EXPECT_EQ(tmp_.ReadFile("a/c.bin"), "z");
}

TEST_F(NativeFileSystemTest, ModesWithoutAnEntryOpenNothingAndMakeNothing) {
  tmp_.WriteFile("f.txt", "keep");
  FileSystemPtr fs = OpenTmp();
  // The negative ones have the low three bits of every mode: -8 of "rb", -4 of
  // "wb+", -7 and INT32_MIN + 1 of "wb".
  for (const int32_t mode : {6, 7, 14, 15, -1, -2, -3, -4, -5, -6, -7, -8, -15, INT32_MIN,
                             INT32_MIN + 1, INT32_MIN + 4}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    EXPECT_EQ(FilePtr(fs->CreateFile("f.txt", mode)), nullptr);
    EXPECT_EQ(FilePtr(fs->CreateFile("a/b/c.bin", mode)), nullptr);
  }
  EXPECT_TRUE(gMade.empty());
  EXPECT_EQ(tmp_.Listing(), "f.txt\n");
  EXPECT_EQ(tmp_.ReadFile("f.txt"), "keep");
}

// From 8 on, the low three bits choose the mode string, but only the values 0
// and 3 themselves are kept from making directories: a failed read-only open of
// mode 8 or 11 still makes the missing ancestors.
TEST_F(NativeFileSystemTest, ModesFromEightUseTheirLowThreeBits) {
  for (const int32_t mode : {8, 9, 10, 11, 12, 13, 8 + 16, INT32_MAX - 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const ModeCase& c = kModes[static_cast<uint32_t>(mode) & 7u];
    test::TempDir dir;
    FileSystemPtr fs = Open(dir.path());
    ASSERT_NE(fs, nullptr);
    ProbeMode(*fs, dir, mode, c);

    gMade.clear();
    FilePtr file(fs->CreateFile("a/b/c.bin", mode));
    EXPECT_EQ(file != nullptr, c.creates);
    const std::string root = dir.path() + "/";
    EXPECT_EQ(gMade, (std::vector<std::string>{root + "a/", root + "a/b/"}));
    EXPECT_TRUE(dir.IsDir("a/b"));
    EXPECT_EQ(dir.Exists("a/b/c.bin"), c.creates);
  }
}

TEST_F(NativeFileSystemTest, ExistenceTests) {
  tmp_.WriteFile("f.txt", "x");
  tmp_.WriteFile("d/inner.txt", "y");
  tmp_.WriteFile(u8"d/\u00E9t\u00E9", "z");
  FileSystemPtr fs = OpenTmp();
  const struct {
    const char* path;
    uint8_t file;
    uint8_t directory;
  } cases[] = {
      {"f.txt", 1, 0},
      {"d", 0, 1},
      {"d/", 0, 1},
      {"d/inner.txt", 1, 0},
      {u8"d/\u00E9t\u00E9", 1, 0},
      {"missing", 0, 0},
      {"d/missing/x", 0, 0},
      {"f.txt/x", 0, 0},
      {"", 0, 1},  // the root itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    uint8_t exists = 0xAA;
    EXPECT_TRUE(fs->IsFileExist(c.path, &exists));
    EXPECT_EQ(exists, c.file);
    exists = 0xAA;
    EXPECT_TRUE(fs->IsDirectoryExist(c.path, &exists));
    EXPECT_EQ(exists, c.directory);
  }
}

// With nowhere to put the answer there is no answer.
TEST_F(NativeFileSystemTest, ExistenceTestsWithoutAFlagAnswerFalse) {
  tmp_.WriteFile("f.txt", "x");
  FileSystemPtr fs = OpenTmp();
  EXPECT_FALSE(fs->IsFileExist("f.txt", nullptr));
  EXPECT_FALSE(fs->IsDirectoryExist("", nullptr));
}

}  // namespace
}  // namespace veskfs
