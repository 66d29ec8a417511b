// SplitPath: an existing entry splits after its last '/', anything else after
// its last ':'.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "api/api_helpers.h"

namespace veskfs::test {
namespace {

TEST(SplitPath, ChoosesItsSeparatorByWhatExists) {
  TempDir tmp;
  tmp.WriteFile("save/slot1.dat", "x");
  struct Case {
    std::string path, directory, name;
  };
  const Case cases[] = {
      // Existing entries: after the last '/'.
      {Backslashed(tmp / "save/slot1.dat"), tmp / "save/", "slot1.dat"},
      {tmp / "save", tmp.path() + "/", "save"},
      {tmp / "save/", tmp / "save/", ""},
      {Backslashed(tmp / "save/"), tmp / "save/", ""},
      // Nothing of that name: after the last ':'.
      {tmp / "save:slots/slot2.dat", tmp / "save:", "slots/slot2.dat"},
      {Backslashed(tmp / "save:slots/slot2.dat"), tmp / "save:", "slots/slot2.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathString directory = "untouched", name = "untouched";
    ASSERT_TRUE(SplitPath(c.path.c_str(), directory, name));
    EXPECT_EQ(directory, c.directory);
    EXPECT_EQ(name, c.name);
  }
}

// A path that names nothing and starts with a letter and ':' is a drive path on
// Windows: its ':' is the root's, so there is nothing to split at unless a
// later ':' follows. On POSIX the same text is a directory of the current one
// whose name is the letter. The current directory holds such a directory on
// both, so that a split at the drive's ':' would find it.
TEST(SplitPath, DriveLetterColonSplitsOnlyOnPosix) {
  TempDir tmp;
  tmp.MakeDir("Q");
  tmp.MakeDir("q");
  tmp.MakeDir("QQ");
  CurrentDirectory inside(tmp.path());
  struct Expect {
    bool splits;
    std::string directory, name;
  };
  struct Case {
    std::string path;
    Expect posix, windows;
  };
  const Case cases[] = {
      {"Q:/no-such/new.dat", {true, "Q:", "/no-such/new.dat"}, {false, "", ""}},
      {"q:/no-such/new.dat", {true, "q:", "/no-such/new.dat"}, {false, "", ""}},
      {"Q:new.dat", {true, "Q:", "new.dat"}, {false, "", ""}},
      {"Q:\\no-such\\new.dat", {true, "Q:", "/no-such/new.dat"}, {false, "", ""}},
      // A ':' after the drive's splits on both.
      {"Q:/no-such:new.dat", {true, "Q:/no-such:", "new.dat"}, {true, "Q:/no-such:", "new.dat"}},
      {"Q::new.dat", {true, "Q::", "new.dat"}, {true, "Q::", "new.dat"}},
      // Not a drive: two letters, a digit, a letter that does not start the path.
      {"QQ:new.dat", {true, "QQ:", "new.dat"}, {true, "QQ:", "new.dat"}},
      {"1:new.dat", {true, "1:", "new.dat"}, {true, "1:", "new.dat"}},
      {"./Q:new.dat", {true, "./Q:", "new.dat"}, {true, "./Q:", "new.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
#ifdef _WIN32
    const Expect& want = c.windows;
#else
    const Expect& want = c.posix;
#endif
    PathString directory = "untouched", name = "untouched";
    ASSERT_EQ(SplitPath(c.path.c_str(), directory, name), want.splits);
    EXPECT_EQ(directory, want.splits ? want.directory : "untouched");
    EXPECT_EQ(name, want.splits ? want.name : "untouched");
  }
}

TEST(SplitPath, FailsWithoutTheSeparatorAndLeavesBothOutputs) {
  TempDir tmp;
  tmp.WriteFile("readme.txt", "x");
  CurrentDirectory inside(tmp.path());
  ASSERT_TRUE(std::filesystem::exists("readme.txt")) << "the first case names an existing file";
  const std::string cases[] = {
      "readme.txt",  // exists, and has no '/'
      "new.txt",     // missing, and has no ':'
      "",
#ifndef _WIN32
      tmp / "save/new.dat",  // missing, and a POSIX path has no ':' at all
#endif
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE("'" + path + "'");
    PathString directory = "untouched dir", name = "untouched name";
    EXPECT_FALSE(SplitPath(path.c_str(), directory, name));
    EXPECT_EQ(directory, "untouched dir");
    EXPECT_EQ(name, "untouched name");
  }
}

}  // namespace
}  // namespace veskfs::test
