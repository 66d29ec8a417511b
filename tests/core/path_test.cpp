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

}  // namespace
}  // namespace veskfs
