// Confined roots: the text rule that works out "." and ".." (ConfinePath), and
// what a confined mount opens, lists and translates against an unconfined
// mount of the same directory, with a file outside it that must stay out of
// reach.
#include <gtest/gtest.h>

#include <string>

#include "mount/confined_path.h"
#include "mount/mount_fixture.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

TEST(ConfinePath, WorksOutDotsAndRefusesWhatLeavesTheRoot) {
  const struct {
    const char* path;
    bool allowed;
    const char* result;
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
      {"...", false, ""},
      {"a/.../f.txt", false, ""},
      {"a/.. /f.txt", false, ""},
      {"a/ ./f.txt", false, ""},
      {". .", false, ""},
      {"a/.b/..c/d.", true, "a/.b/..c/d."},  // dots beside other characters
      {"a/ b", true, "a/ b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PathString out = "stale";
    EXPECT_EQ(ConfinePath(c.path, out), c.allowed);
    if (c.allowed) {
      EXPECT_EQ(out, c.result);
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

}  // namespace
}  // namespace veskfs::test
