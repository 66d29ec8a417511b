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

TEST(SplitPath, MissingPathWithoutColonSplitsAtTheDriveLetter) {
#ifndef _WIN32
  GTEST_SKIP() << "POSIX paths have no drive letter";
#else
  TempDir tmp;
  ASSERT_GE(tmp.path().size(), 2u);
  ASSERT_EQ(tmp.path()[1], ':') << "the temporary directory is on a drive";
  const std::string path = tmp / "save/new.dat";  // nothing of that name
  PathString directory, name;
  ASSERT_TRUE(SplitPath(path.c_str(), directory, name));
  EXPECT_EQ(directory, path.substr(0, 2));
  EXPECT_EQ(name, path.substr(2));
#endif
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
