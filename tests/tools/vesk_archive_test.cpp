// vesk on zip archives: --mount app:=data.zip, then ls, tree, cat, cp and
// stat read the archive as a directory; writing into it fails naming the
// reason; an archive under a mod directory lists and reads as one tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

// Checks that the vesk tool treats a mounted zip as a directory tree, by running the built program
// and comparing its exit code and both outputs. The fixture writes a fresh data.zip for every
// test, and a helper puts the mount option in front of a command's arguments. The tests then cover
// reading, refused operations, how the archive itself is reported, and a directory mounted
// together with the archive.
class VeskArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two members are deflated and two stored, so both ways of reading run. No member stands for a
    // directory: levels/, docs/ and docs/deep/ exist only through the names of the files in them.
    temp_.WriteFile("data.zip", MakeZip({{"levels/1.txt", "level one\n", true},
                                         {"levels/2.txt", "level two\n"},
                                         {"readme.txt", "read me\n", true},
                                         {"docs/deep/x.txt", "x\n"}}));
  }

  std::vector<std::string> Mounted(std::vector<std::string> args) const {
    // The option and its value go in front of the command word. Since / binds tighter than +, the
    // path is joined first and "app:=" is then prepended to it.
    args.insert(args.begin(), {"--mount", "app:=" + temp_ / "data.zip"});
    return args;
  }

  // Must stay declared before vesk_, whose initializer reads temp_.path(). The runner keeps its
  // stream files in a directory of its own, so they never show up here.
  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

TEST_F(VeskArchive, ReadingCommandsWorkThroughTheArchive) {
  // ls -l tells what stat tells.
  const std::string longLevels =
      LongLine(vesk_.Run(Mounted({"stat", "app:levels/1.txt"})).out, "1.txt") +
      LongLine(vesk_.Run(Mounted({"stat", "app:levels/2.txt"})).out, "2.txt");
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"ls", "app:"}, "docs/\nlevels/\nreadme.txt\n"},
      {{"ls", "-l", "app:levels"}, longLevels},
      {{"ls", "app:readme.txt"}, "app:readme.txt\n"},
      {{"tree", "app:"},
       "app:\n  docs/\n    deep/\n      x.txt\n  levels/\n    1.txt\n    2.txt\n  readme.txt\n"},
      {{"cat", "app:levels/1.txt"}, "level one\n"},
      {{"cat", "app:levels\\2.txt"}, "level two\n"},
  };
  for (const auto& c : cases) {
    // The last argument is the path in every case, which is enough to tell the cases apart.
    SCOPED_TRACE(c.args.back());
    const ToolResult result = vesk_.Run(Mounted(c.args));
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  const ToolResult stat = vesk_.Run(Mounted({"stat", "app:levels/2.txt"}));
  EXPECT_EQ(stat.exitCode, 0) << stat;
  // rfind with position 0 can match only at the start, so this is a prefix test. The size is 10
  // because "level two\n" has nine characters and a newline.
  EXPECT_EQ(stat.out.rfind("file 10 ", 0), 0u) << stat;
  EXPECT_NE(stat.out.find("read-only"), std::string::npos) << stat;
  // Nothing has made out/ before this, so the copy succeeds only if cp makes the missing parent.
  const ToolResult copy = vesk_.Run(Mounted({"cp", "app:readme.txt", temp_ / "out/readme.txt"}));
  EXPECT_EQ(copy.exitCode, 0) << copy;
  EXPECT_EQ(temp_.ReadFile("out/readme.txt"), "read me\n");
}

TEST_F(VeskArchive, WhatCannotBeDoneFailsNamingThePathAndReason) {
  const struct {
    std::vector<std::string> args;
    std::string path;
    const char* reason;
  } cases[] = {
      {{"put", "app:new.txt"}, "app:new.txt", "read-only file system"},
      {{"cat", "app:missing.txt"}, "app:missing.txt", "no such file or directory"},
      {{"ls", "app:missing"}, "app:missing", "no such file or directory"},
      {{"tree", "app:readme.txt"}, "app:readme.txt", "not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The input matters only to put, which takes its content from standard input.
    const ToolResult result = vesk_.Run(Mounted(c.args), "input");
    EXPECT_EQ(result.exitCode, 1) << result;
    // The path must appear in single quotes and the reason after a colon and a space, as in
    // 'app:new.txt' and ": read-only file system".
    EXPECT_NE(result.err.find("'" + c.path + "'"), std::string::npos) << result;
    EXPECT_NE(result.err.find(std::string(": ") + c.reason), std::string::npos) << result;
  }
  const ToolResult notArchive = vesk_.Run({"--mount", "app:=" + temp_ / "text.zip", "ls", "app:"});
  EXPECT_EQ(notArchive.exitCode, 1) << notArchive;
  EXPECT_NE(notArchive.err.find("cannot mount"), std::string::npos) << notArchive;
}

// An archive names no system file below it, is read-only whatever the mount
// said, and its top has the archive file's time.
TEST_F(VeskArchive, AnArchiveIsToldAsAnArchive) {
  const ToolResult resolved = vesk_.Run(Mounted({"resolve", "app:levels/1.txt"}));
  EXPECT_EQ(resolved.exitCode, 1) << resolved;
  EXPECT_EQ(resolved.out, "");
  EXPECT_NE(resolved.err.find("'app:levels/1.txt': it is inside the archive"), std::string::npos)
      << resolved;
  const ToolResult mounts = vesk_.Run(Mounted({"mounts"}));
  EXPECT_EQ(mounts.exitCode, 0) << mounts;
  EXPECT_EQ(mounts.out, "app: " + temp_ / "data.zip (ro)\n");
  const ToolResult file = vesk_.Run({"stat", temp_ / "data.zip"});
  const ToolResult top = vesk_.Run(Mounted({"stat", "app:"}));
  EXPECT_EQ(top.exitCode, 0) << top;
  ASSERT_GT(file.out.size(), 5u);
  // Searching from index 5 skips "file " and finds the space after the size. The 21 characters
  // taken are that space and a 20-character UTC time.
  const std::string time = file.out.substr(file.out.find(' ', 5), 21);  // " 2027-...Z"
  EXPECT_EQ(top.out, "directory 0" + time + " read-only\n");
}

TEST_F(VeskArchive, AModDirectoryOverTheArchiveListsOneTree) {
  // levels/1.txt is in both mounts and 3.txt only in the directory, so the listing must merge them
  // and show 1.txt once.
  temp_.WriteFile("mod/levels/1.txt", "modded\n");
  temp_.WriteFile("mod/levels/3.txt", "three\n");
  const std::vector<std::string> mounts = {"--mount", "app:=" + temp_ / "mod", "--mount",
                                           "app:=" + temp_ / "data.zip"};
  std::vector<std::string> ls = mounts;
  ls.insert(ls.end(), {"ls", "app:levels"});
  const ToolResult listed = vesk_.Run(ls);
  EXPECT_EQ(listed.exitCode, 0) << listed;
  EXPECT_EQ(listed.out, "1.txt\n2.txt\n3.txt\n");
  std::vector<std::string> cat = mounts;
  cat.insert(cat.end(), {"cat", "app:levels/1.txt"});
  // The directory is mounted first, so its copy hides the archive's.
  EXPECT_EQ(vesk_.Run(cat).out, "modded\n");
  // Only the path changes. The directory has no 2.txt, so the lookup must go on to the archive.
  cat.back() = "app:levels/2.txt";
  EXPECT_EQ(vesk_.Run(cat).out, "level two\n");
}

}  // namespace
}  // namespace veskfs::test
