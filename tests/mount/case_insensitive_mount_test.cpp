// Case-insensitive mounts: the fold that decides which names are alike, and
// lookups through a mount of a tree whose spelling differs from the host's.
// Where the file system ignores case itself (Windows) the lookups give the same
// results with nothing for the library to do; the cases that need two names
// differing only by case, or a file system that tells them apart, say so and
// skip there.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "mount/mount_fixture.h"
#include "os/os.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

constexpr uint32_t kNoCase = VESKFS_MOUNT_CASE_INSENSITIVE;

class NoCase : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("data/Levels/World1/Map.TXT", "map");
    temp_.WriteFile("data/\xC3\x89t\xC3\xA9/\xCE\xA9mega.txt", "omega");  // Été/Ωmega.txt
    ASSERT_TRUE(MountWith("app:", temp_ / "data", kNoCase));
  }

  // Reads the file veskPath translates to by its system path: the test of a
  // translation that holds whatever spelling the system path has.
  static std::string ReadTranslated(const std::string& veskPath) {
    const std::string system = Translate(veskPath);
    veskfsFileHandle* file = veskfsCreateFile(system.c_str(), 0);
    if (file == nullptr) return "(none)";
    std::string data(64, '\0');
    data.resize(veskfsRead(file, &data[0], static_cast<uint32_t>(data.size())));
    veskfsCloseFile(file);
    return data;
  }
};

TEST_F(NoCase, WrongCaseAtEveryLevelFindsTheFile) {
  const struct {
    const char* path;
    const char* content;
  } cases[] = {
      {"app:Levels/World1/Map.TXT", "map"},  // as written: no listing at all
      {"app:levels/world1/map.txt", "map"},
      {"app:LEVELS/WORLD1/MAP.TXT", "map"},
      {"app:lEVELS\\wORLD1\\mAP.txt", "map"},
      {"app:Levels/world1/Map.TXT", "map"},
      {"app:\xC3\xA9T\xC3\x89/\xCF\x89MEGA.TXT", "omega"},  // éTÉ/ωMEGA.TXT
      {"app:levels/world2/map.txt", "(none)"},
      {"app:levels/world1/map.txt/x", "(none)"},
      {"app:map.txt/levels", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReadThroughStub(c.path), c.content);
    EXPECT_EQ(ReadTranslated(c.path), c.content);
  }
  bool opened = false;
  const std::vector<Listed> listed = ListVeskPath("app:LEVELS/world1", &opened);
  ASSERT_TRUE(opened);
  EXPECT_EQ(listed, (std::vector<Listed>{{"app:LEVELS/world1/Map.TXT", false}}));
}

// Two roots that spell one name differently: a case-insensitive name lists it
// once, as the first root spells it, and its directory's listing is the union.
TEST_F(MountTest, LayeredRootsListANameSpeltTwoWaysOnce) {
  temp_.WriteFile("mod/levels/1.txt", "mod 1");
  temp_.WriteFile("mod/Readme.txt", "mod readme");
  temp_.WriteFile("base/Levels/2.txt", "base 2");
  temp_.WriteFile("base/README.TXT", "base readme");
  ASSERT_TRUE(MountWith("app:", temp_ / "mod", kNoCase));
  ASSERT_TRUE(MountWith("app:", temp_ / "base", kNoCase | VESKFS_MOUNT_APPEND));
  const struct {
    const char* path;
    std::vector<Listed> expected;
  } cases[] = {
      {"app:", {{"app:Readme.txt", false}, {"app:levels/", true}}},
      {"app:LEVELS/", {{"app:LEVELS/1.txt", false}, {"app:LEVELS/2.txt", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    bool opened = false;
    std::vector<Listed> listed = ListVeskPath(c.path, &opened);
    ASSERT_TRUE(opened);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.expected);
  }
  EXPECT_EQ(ReadThroughStub("app:readme.txt"), "mod readme");
  EXPECT_EQ(ReadThroughStub("app:levels/2.TXT"), "base 2");
}

// A new file keeps the host's spelling, inside the directories that exist
// under another one; nothing is made beside them.
TEST_F(NoCase, NewFilesGoInsideTheDirectoriesFound) {
  {
    StubPtr stub = OpenStub("app:LEVELS/world1/Saves/New.sav", 1);
    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->write(stub->file, "saved", 5), 5u);
  }
  EXPECT_EQ(temp_.ReadFile("data/Levels/World1/Saves/New.sav"), "saved");
  EXPECT_EQ(ReadThroughStub("app:levels/WORLD1/saves/new.SAV"), "saved");
  {
    StubPtr stub = OpenStub("app:levels/world1/MAP.txt", 1);  // rewrites the existing file
    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->write(stub->file, "new map", 7), 7u);
  }
  EXPECT_EQ(temp_.ReadFile("data/Levels/World1/Map.TXT"), "new map");
  const std::string expected = std::string("data/\n") +
                               "data/Levels/\n"
                               "data/Levels/World1/\n"
                               "data/Levels/World1/Map.TXT\n"
                               "data/Levels/World1/Saves/\n"
                               "data/Levels/World1/Saves/New.sav\n"
                               "data/\xC3\x89t\xC3\xA9/\n"
                               "data/\xC3\x89t\xC3\xA9/\xCE\xA9mega.txt\n";
  EXPECT_EQ(temp_.Listing(), expected);
}

// Two entries that fold alike: the byte-wise smallest is chosen, every time.
TEST_F(NoCase, AnAmbiguousFoldChoosesTheSameEntryEveryTime) {
  if (!platform::kNamesDifferByCase)
    GTEST_SKIP() << "the file system here cannot hold names that differ only by case";
  temp_.WriteFile("data/readme.txt", "lower");
  temp_.WriteFile("data/ReadMe.txt", "mixed");
  temp_.WriteFile("data/README.txt", "upper");  // "R" < "r", "E" < "e": the smallest
  temp_.WriteFile("data/music/f", "music f");
  temp_.WriteFile("data/Music/f", "Music f");
  // The smallest of the three, but a file: no directory a path goes through.
  temp_.WriteFile("data/MUSIC", "a file");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(ReadThroughStub("app:rEADME.TXT"), "upper");
    EXPECT_EQ(Translate("app:rEADME.TXT"), temp_ / "data/README.txt");
    EXPECT_EQ(ReadThroughStub("app:mUSIC/F"), "Music f");
    EXPECT_EQ(ReadThroughStub("app:muSIC"), "a file");
    // An exact spelling is never folded.
    EXPECT_EQ(ReadThroughStub("app:readme.txt"), "lower");
    EXPECT_EQ(ReadThroughStub("app:ReadMe.txt"), "mixed");
  }
}

// The library's own fold, where the file system tells case apart: the Turkic
// I's are letters of their own (archives show the same on every OS).
TEST_F(NoCase, TheTurkicIsFindNoPlainI) {
  if (!platform::kNamesDifferByCase)
    GTEST_SKIP() << "the file system ignores case here and decides by its own rules";
  temp_.WriteFile("data/i.txt", "plain i");
  const struct {
    const char* path;
    const char* content;
  } cases[] = {
      {"app:I.TXT", "plain i"},
      {"app:\xC4\xB0.txt", "(none)"},  // capital I with dot above
      {"app:\xC4\xB1.txt", "(none)"},  // small dotless i
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReadThroughStub(c.path), c.content);
  }
}

// Without the flag a wrong spelling misses where the file system tells case
// apart.
TEST_F(NoCase, WithoutTheFlagWrongCaseMisses) {
  if (!platform::kNamesDifferByCase)
    GTEST_SKIP() << "the file system ignores case here, with or without the flag";
  ASSERT_TRUE(MountWith("exact:", temp_ / "data", 0));
  EXPECT_EQ(ReadThroughStub("exact:levels/world1/map.txt"), "(none)");
  EXPECT_EQ(ReadThroughStub("exact:Levels/World1/Map.TXT"), "map");
}

}  // namespace
}  // namespace veskfs::test
