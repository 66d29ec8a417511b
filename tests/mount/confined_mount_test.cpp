// Confined roots: the text rule that works out "." and ".." (ConfinePath), and
// what a confined mount opens, lists and translates against an unconfined
// mount of the same directory, with a file outside it that must stay out of
// reach.
#include <gtest/gtest.h>

#include <string>

#include "core/path.h"
#include "mount/confined_path.h"
#include "mount/mount_fixture.h"
#include "os/os.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

TEST(ConfinePath, WorksOutDotsAndRefusesWhatLeavesTheRoot) {
  const struct {
    const char* path;
    bool allowed;  // by the POSIX rule
    const char* result;
    bool aliasedOnWindows = false;  // refused by the Windows rule as well
  } cases[] = {
      {"", true, ""},
      {"f.txt", true, "f.txt"},
      {"a/b/c.txt", true, "a/b/c.txt"},
      {"./f.txt", true, "f.txt"},
      {"a/./b", true, "a/b"},
      {"a//b", true, "a/b"},
      {"a/../f.txt", true, "f.txt"},
      {"a/b/../../f.txt", true, "f.txt"},
      {"a/b/..", true, "a/"},
      {"a/..", true, ""},
      {"levels/", true, "levels/"},
      {"levels/x/../", true, "levels/"},
      {"a/b:c", true, "a/b:c"},  // a ':' past the first component names no drive
      {"..", false, ""},
      {"../f.txt", false, ""},
      {"a/../../f.txt", false, ""},
      {"a/b/../../../f.txt", false, ""},
      {"./../f.txt", false, ""},
      {"/etc/passwd", false, ""},
      {"//server/share/f", false, ""},
      {"C:/Windows/win.ini", false, ""},
      {"C:win.ini", false, ""},
      {"c:", false, ""},
      {"x/../C:/Windows", false, ""},  // a drive first once the dots are worked out
      {"a../../f:/", false, ""},
      {"a/../b/c:d", true, "b/c:d"},
      {"...", false, ""},
      {"a/.../f.txt", false, ""},
      {"a/.. /f.txt", false, ""},
      {"a/ ./f.txt", false, ""},
      {". .", false, ""},
      {"a/.b/..c/d", true, "a/.b/..c/d"},  // dots beside other characters
      {"a/.b/..c/d.", true, "a/.b/..c/d.", true},
      {"a/ b", true, "a/ b"},
      // Devices and trimmed names: ordinary names on POSIX, refused on Windows
      // wherever they stand.
      {"NUL", true, "NUL", true},
      {"nul.txt", true, "nul.txt", true},
      {"sub/aux.dat", true, "sub/aux.dat", true},
      {"COM1", true, "COM1", true},
      {"lpt9/x", true, "lpt9/x", true},
      {"CONOUT$", true, "CONOUT$", true},
      {"COM\xC2\xB9", true, "COM\xC2\xB9", true},
      {"a/con/../f.txt", true, "a/f.txt", true},
      {"f.txt.", true, "f.txt.", true},
      {"sub./f.txt", true, "sub./f.txt", true},
      {"sub /f.txt", true, "sub /f.txt", true},
      {"sub/", true, "sub/"},
      {"console/nully.txt", true, "console/nully.txt"},
  };
  for (const auto& c : cases) {
    for (const AliasedNames rule : {AliasedNames::kNone, AliasedNames::kWindows}) {
      SCOPED_TRACE(std::string(c.path) + (rule == AliasedNames::kNone ? " (POSIX)" : " (Windows)"));
      const bool allowed = c.allowed && !(rule == AliasedNames::kWindows && c.aliasedOnWindows);
      PathString out = "stale";
      EXPECT_EQ(ConfinePath(c.path, out, rule), allowed);
      if (allowed) {
        EXPECT_EQ(out, c.result);
      }
    }
  }
}

class Confined : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("outside.txt", "outside");
    temp_.WriteFile("root/f.txt", "inside");
    temp_.WriteFile("root/a/b/deep.txt", "deep");
    ASSERT_TRUE(MountWith("jail:", temp_ / "root", VESKFS_MOUNT_CONFINED));
    ASSERT_TRUE(MountWith("open:", temp_ / "root", 0));
  }
};

TEST_F(Confined, DotsInsideTheRootOpenAndAboveItAreRefused) {
  const std::string absolute = temp_ / "outside.txt";
  const struct {
    std::string rest;
    const char* confined;  // what jail: reads; open: reads the same unless noted
    const char* unconfined;
  } cases[] = {
      {"f.txt", "inside", "inside"},
      {"a/../f.txt", "inside", "inside"},
      {"a/b/../../f.txt", "inside", "inside"},
      {"./a/b/deep.txt", "deep", "deep"},
      {"a\\b\\..\\b\\deep.txt", "deep", "deep"},
      {"../outside.txt", "(none)", "outside"},
      {"a/../../outside.txt", "(none)", "outside"},
      {"..\\outside.txt", "(none)", "outside"},
      {"a/b/../../../outside.txt", "(none)", "outside"},
      // An absolute rest is refused; unconfined, it is only appended to the
      // root, and names nothing there.
      {absolute, "(none)", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    EXPECT_EQ(ReadThroughStub("jail:" + c.rest), c.confined);
    EXPECT_EQ(ReadThroughStub("open:" + c.rest), c.unconfined);
  }
}

TEST_F(Confined, WritesListingsAndTranslationsStayInside) {
  // A write that would climb out makes nothing anywhere.
  const std::string before = temp_.Listing();
  for (int32_t mode : {1, 2, 4, 5}) {
    SCOPED_TRACE(mode);
    veskfsClearError();
    EXPECT_FALSE(OpenStub("jail:../escaped.txt", mode));
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
    EXPECT_FALSE(OpenStub("jail:a/../../escaped/x.txt", mode));
  }
  EXPECT_EQ(temp_.Listing(), before);
  {
    StubPtr stub = OpenStub("jail:a/../made/new.txt", 1);
    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->write(stub->file, "new", 3), 3u);
  }
  EXPECT_EQ(temp_.ReadFile("root/made/new.txt"), "new");

  bool opened = true;
  ListVeskPath("jail:../", &opened);
  EXPECT_FALSE(opened) << "the parent of the root is not listed";
  const std::vector<Listed> inside = ListVeskPath("jail:a/b/../", &opened);
  ASSERT_TRUE(opened);
  EXPECT_EQ(inside, (std::vector<Listed>{{"jail:a/b/../b/", true}}));

  // Translation names the path worked out, and nothing for a refused one.
  EXPECT_EQ(Translate("jail:a/b/../f.txt"), temp_ / "root/a/f.txt");
  EXPECT_EQ(Translate("jail:../outside.txt"), "");
  EXPECT_EQ(Translate("jail:/etc/passwd"), "");
  EXPECT_EQ(Translate("open:../outside.txt"), temp_ / "root/../outside.txt");
}

// The names Windows takes for devices, or trims into another spelling, name
// files of the root on POSIX and are refused on Windows before the OS sees
// them, by every question a confined name answers. Under Wine a device opened
// by mistake would be the machine's own (COM1 its serial port), so each case
// asks stat first and opens only when that was refused.
TEST_F(Confined, DeviceAndTrimmedNamesAreFilesOnPosixAndRefusedOnWindows) {
  const bool refused = platform::kAliasedNames == AliasedNames::kWindows;
  const char* const rests[] = {"NUL",     "nul.txt",     "AUX",         "COM1",
                               "com2",    "sub/aux.dat", "CON",         "PRN.log",
                               "LPT1",    "CONIN$",      "COM\xC2\xB9", "Lpt\xC2\xB3.x",
                               "NUL .tx", "f.txt.",      "f.txt ",      "sub./g.txt"};
  for (const char* rest : rests) {
    const std::string vesk = std::string("jail:") + rest;
    SCOPED_TRACE(vesk);
    veskfsInfo info{};
    veskfsClearError();
    const bool stated = veskFSStat(vesk.c_str(), &info) != 0;
    if (refused) {
      EXPECT_FALSE(stated);
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
      if (stated) continue;  // never open what may be a device
      EXPECT_EQ(Translate(vesk), "");
      for (int32_t mode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        veskfsClearError();
        EXPECT_FALSE(OpenStub(vesk, mode));
        EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
      }
      bool opened = true;
      veskfsClearError();
      ListVeskPath(vesk + "/", &opened);
      EXPECT_FALSE(opened);
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
    } else {
      EXPECT_TRUE(stated);
      EXPECT_EQ(info.type, VESKFS_TYPE_MISSING) << "nothing made yet";
      {
        StubPtr stub = OpenStub(vesk, 1);
        ASSERT_TRUE(stub);
        EXPECT_EQ(stub->write(stub->file, rest, 2), 2u);
      }
      EXPECT_EQ(ReadThroughStub(vesk), std::string(rest, 2));
      EXPECT_EQ(temp_.ReadFile(std::string("root/") + rest), std::string(rest, 2));
      EXPECT_EQ(Translate(vesk), temp_ / "root/" + rest);
      ASSERT_TRUE(veskFSStat(vesk.c_str(), &info));
      EXPECT_EQ(info.type, VESKFS_TYPE_FILE);
    }
  }
  // The spellings that Windows trims reached no other file.
  EXPECT_EQ(temp_.ReadFile("root/f.txt"), "inside");
  EXPECT_EQ(temp_.Exists("root/sub/g.txt"), false);
  if (refused) {
    EXPECT_EQ(temp_.Exists("root/sub"), false) << "nothing is made for a refused path";
  }
}

// A path that every root refuses gives one reason, whatever asks: listing it,
// opening it, stat and translation alike.
TEST_F(Confined, ARefusedPathGivesOneReasonToEveryQuestion) {
  const char* const spellings[] = {"jail:../",    "jail:/",    "jail:a/../../",
                                   "jail:C:/",    "jail:C:a/", "jail:.../",
                                   "jail:a/.. /", "jail:..\\", "jail://srv/x/"};
  for (const char* vesk : spellings) {
    SCOPED_TRACE(vesk);
    bool opened = true;
    veskfsClearError();
    ListVeskPath(vesk, &opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED) << "the listing's reason";
    veskfsClearError();
    EXPECT_FALSE(OpenStub(vesk, 0));
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED) << "the open's reason";
    veskfsInfo info{};
    veskfsClearError();
    EXPECT_FALSE(veskFSStat(vesk, &info));
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED) << "the stat's reason";
  }
  // A directory that is only missing inside the root stays not found.
  bool opened = true;
  veskfsClearError();
  ListVeskPath("jail:missing/", &opened);
  EXPECT_FALSE(opened);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_FOUND);
}

}  // namespace
}  // namespace veskfs::test
