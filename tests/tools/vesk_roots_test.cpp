// The vesk tool with a name's roots arranged: --mount with prepend and with a
// mount point, roots NAME and which VPATH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

// Checks how the vesk tool searches, lists and writes a name that has several roots. The helper
// Run puts the same four mounts before each command, which makes the search order mod, base, save,
// with hd apart at its own mount point. The files are laid out so that the content or path that
// comes back tells which root answered. Tests that need other mounts call vesk_ directly.
class VeskRoots : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("base/a.txt", "base a");
    temp_.WriteFile("base/b.txt", "base b");
    temp_.WriteFile("mod/a.txt", "mod a");
    temp_.WriteFile("hd/wall.png", "hd wall");
    // The directory has to exist, though it is empty, because mounting a missing one fails.
    temp_.MakeDir("save");
  }

  // vesk with app: on base, mod put in front of it read-only, save after it,
  // and hd at app:textures/hd/.
  ToolResult Run(std::vector<std::string> args, const std::string& input = "") const {
    // The mounts are given again for each run and go in front of the command word. args is a copy,
    // so the caller's list stays as it was.
    args.insert(
        args.begin(),
        {"--mount", "app:=" + temp_ / "base", "--mount", "app:=" + temp_ / "mod:ro,prepend",
         "--mount", "app:=" + temp_ / "save", "--mount", "app/textures/hd/=" + temp_ / "hd:ro"});
    return vesk_.Run(args, input);
  }

  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

TEST_F(VeskRoots, RootsAreListedInSearchOrder) {
  // Fields are separated by tabs: the name, 'ro' or nothing, then the directory. A writable root
  // therefore shows two tabs in a row.
  const std::string expected = "app:\tro\t" + temp_ / "mod" + "\napp:\t\t" + temp_ / "base" +
                               "\napp:\t\t" + temp_ / "save" + "\napp:textures/hd/\tro\t" +
                               temp_ / "hd" + "\n";
  for (const char* name : {"app:", "app"}) {
    SCOPED_TRACE(name);
    const ToolResult result = Run({"roots", name});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, expected);
  }
  const ToolResult mounts = Run({"mounts"});
  EXPECT_EQ(mounts.exitCode, 0) << mounts;
  EXPECT_EQ(mounts.out, "app: " + temp_ / "mod" + " (ro)\napp: " + temp_ / "base" + "\napp: " +
                            temp_ / "save" + "\napp:textures/hd/ " + temp_ / "hd" + " (ro)\n");
  const ToolResult missing = Run({"roots", "other:"});
  EXPECT_EQ(missing.exitCode, 1) << missing;
  EXPECT_NE(missing.err.find("not mounted"), std::string::npos) << missing;
}

TEST_F(VeskRoots, WhichNamesTheRootReadingUses) {
  // a.txt is in both mod and base, so mod must be named; b.txt is only in base, which shows the
  // search going on past mod.
  const struct {
    const char* path;
    int exitCode;
    std::string out;
  } cases[] = {
      {"app:a.txt", 0, temp_ / "mod" + "\n"},
      {"app:b.txt", 0, temp_ / "base" + "\n"},
      {"app:textures/hd/wall.png", 0, temp_ / "hd" + "\n"},
      {"app:textures", 0, temp_ / "hd" + "\n"},  // on the way to the point
      {"app:none.txt", 1, ""},
      {"other:a.txt", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ToolResult result = Run({"which", c.path});
    EXPECT_EQ(result.exitCode, c.exitCode) << result;
    EXPECT_EQ(result.out, c.out);
  }
}

TEST_F(VeskRoots, AMountPointIsListedReadAndWrittenBelow) {
  // No root holds a 'textures' directory; the entry comes from the mount point alone.
  ToolResult result = Run({"ls", "app:textures"});
  EXPECT_EQ(result.exitCode, 0) << result;
  EXPECT_EQ(result.out, "hd/\n");
  result = Run({"cat", "app:textures/hd/wall.png"});
  EXPECT_EQ(result.out, "hd wall") << result;
  result = Run({"cat", "app:a.txt"});
  EXPECT_EQ(result.out, "mod a") << result;
  // The mod in front is read-only: the write goes to the first writable root.
  result = Run({"put", "app:a.txt"}, "saved");
  EXPECT_EQ(result.exitCode, 0) << result;
  // The file is read from disk, not through app:, where mod/a.txt would still hide it. save is
  // writable too but comes after base, so it gets nothing.
  EXPECT_EQ(temp_.ReadFile("base/a.txt"), "saved");
  // The mount point is taken off the path before the directory is joined: pack:textures/hd/new.png
  // becomes new.png in save.
  result = vesk_.Run(
      {"--mount", "pack/textures/hd/=" + temp_ / "save", "put", "pack:textures/hd/new.png"}, "new");
  EXPECT_EQ(result.exitCode, 0) << result;
  EXPECT_EQ(temp_.ReadFile("save/new.png"), "new");
}

TEST_F(VeskRoots, BadMountArgumentsAreRefused) {
  const struct {
    const char* label;
    std::string argument;
    int exitCode;
  } cases[] = {
      {"an unknown option beside prepend", "app:=" + temp_ / "base:prepend,later", 2},
      {"a bad mount point", "app:x//y/=" + temp_ / "base", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // An option word that is not known is a usage error, exit 2; a well-formed argument whose
    // mount point is refused exits with 1. In both cases mounts must not run, so nothing is
    // printed.
    const ToolResult result = vesk_.Run({"--mount", c.argument, "mounts"});
    EXPECT_EQ(result.exitCode, c.exitCode) << result;
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace veskfs::test
