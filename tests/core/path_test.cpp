// The one walk over a path's components, the lexical reading of "." and "..",
// and the drive rule: every confined root, archive and case lookup reads a
// path through these.
#include "core/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskfs {
namespace {

TEST(PathComponents, WalksEveryComponentEmptyOnesIncluded) {
  struct Step {
    std::string part;
    bool first;
    bool last;
    std::string rest;
  };
  const struct {
    std::string path;
    std::vector<Step> steps;
  } cases[] = {
      {"", {{"", true, true, ""}}},
      {"a", {{"a", true, true, ""}}},
      {"a/", {{"a", true, false, "/"}, {"", false, true, ""}}},
      {"/a", {{"", true, false, "/a"}, {"a", false, true, ""}}},
      {"a//b/",
       {{"a", true, false, "//b/"},
        {"", false, false, "/b/"},
        {"b", false, false, "/"},
        {"", false, true, ""}}},
      {"./../x.y",
       {{".", true, false, "/../x.y"}, {"..", false, false, "/x.y"}, {"x.y", false, true, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PathComponents parts(c.path);
    for (const Step& step : c.steps) {
      ASSERT_TRUE(parts.Next());
      EXPECT_EQ(parts.part(), step.part);
      EXPECT_EQ(parts.first(), step.first);
      EXPECT_EQ(parts.last(), step.last);
      EXPECT_EQ(parts.rest(), step.rest);
    }
    EXPECT_FALSE(parts.Next()) << "no component after the last";
    EXPECT_FALSE(parts.Next()) << "and none on a later call";
  }
}

TEST(ResolveDots, WorksOutDotsAsTextAndCopiesOnlyWhenItMust) {
  const struct {
    std::string path;
    bool resolves;
    std::string resolved;
    bool asWritten;  // the answer is a view of the path itself
  } cases[] = {
      {"", true, "", true},
      {"a", true, "a", true},
      {"a/b", true, "a/b", true},
      {"a/b/", true, "a/b", true},
      {"...", true, "...", true},  // a name, not a step
      {".a/b.", true, ".a/b.", true},
      {"a//b", true, "a/b", false},
      {"/a", true, "a", false},
      {"/", true, "", false},
      {"a/./b", true, "a/b", false},
      {"./", true, "", false},
      {".", true, "", false},
      {"a/../b", true, "b", false},
      {"a/b/../../c/", true, "c", false},
      {"a/..", true, "", false},
      {"a/b/..", true, "a", false},
      {"a//", true, "a", false},
      {"..", false, "", false},
      {"../a", false, "", false},
      {"a/../..", false, "", false},
      {"a/./../../b", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PathString scratch = "left over";
    std::string_view resolved;
    ASSERT_EQ(ResolveDots(c.path, scratch, &resolved), c.resolves);
    if (!c.resolves) continue;
    EXPECT_EQ(resolved, c.resolved);
    // An answer as written starts where the path does; any other is built.
    EXPECT_EQ(resolved.data() == c.path.data(), c.asWritten);
    if (!c.asWritten) {
      EXPECT_EQ(resolved.data(), scratch.data());
    }
  }
}

TEST(IsAliasedName, WindowsDevicesAndTrimmedNamesAndNothingUnderPosix) {
  const struct {
    const char* part;
    bool windows;  // what the Windows rule says; the POSIX rule says false
  } cases[] = {
      // Devices, in any case, with any extension, trailing dots or spaces.
      {"CON", true},
      {"prn", true},
      {"Aux", true},
      {"nul", true},
      {"NUL.txt", true},
      {"nul.tar.gz", true},
      {"aux.dat", true},
      {"NUL .txt", true},
      {"NUL  ", true},
      {"nul...", true},
      {"COM1", true},
      {"com9.log", true},
      {"LPT1", true},
      {"lpt9", true},
      {"COM1:", true},
      {"NUL:stream", true},
      {"CONIN$", true},
      {"conout$.x", true},
      {"COM\xC2\xB9", true},  // COM followed by U+00B9
      {"lpt\xC2\xB2.txt", true},
      {"COM\xC2\xB3", true},
      // Names that Windows trims into another spelling.
      {"f.txt.", true},
      {"sub ", true},
      {"sub.", true},
      {"a. .", true},
      // Ordinary names on both.
      {"", false},
      {".", false},
      {"..", false},
      {"CONSOLE", false},
      {"NULL", false},
      {"nu", false},
      {"AUXX.txt", false},
      {"COM", false},
      {"COM0", false},
      {"LPT10", false},
      {"COMA", false},
      {"COM\xC2\xB4", false},  // U+00B4 is no digit
      {"COM\xC2", false},
      {" NUL", false},  // a leading space is kept
      {"x.NUL", false},
      {"my nul.txt", false},
      {"CONIN", false},
      {"CONOUT$$", false},
      {".hidden", false},
      {"f.txt", false},
      {"a b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(IsAliasedName(c.part, AliasedNames::kWindows), c.windows);
    EXPECT_FALSE(IsAliasedName(c.part, AliasedNames::kNone));
  }
}

}  // namespace
}  // namespace veskfs
