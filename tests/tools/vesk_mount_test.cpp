// The vesk tool with mounts: --mount NAME=DIR, resolve, mkdir, and cat, put and
// cp on vesk paths (whose I/O goes through stream stubs).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

// NUL, CR LF, Ctrl-Z and every byte value; longer than the tool's 64 KiB chunk.
std::string Bytes() {
  // The length must be given: the text starts with a NUL, and without the 4 the string would end
  // there and be empty.
  std::string content("\0\r\n\x1a", 4);
  // 13 is odd, so i * 13 % 256 takes each of the 256 values once before it repeats: 0, 13, 26 and
  // so on, with i = 20 giving 260 % 256 = 4. At 70000 bytes a second chunk is needed, for the 4464
  // bytes past 65536.
  for (int i = 0; content.size() < 70000; ++i) content.push_back(static_cast<char>(i * 13 % 256));
  return content;
}

// Tests call Run for the two usual mounts, and vesk_.Run directly when they bring their own mounts
// or want none. Nothing of a mount outlasts its run, so each call has to pass all the mounts it
// needs.
class VeskMount : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("game/levels/1.bin", Bytes());
    temp_.MakeDir("save");
  }

  // vesk with app: on game/ and save: on save/.
  ToolResult Run(std::vector<std::string> args, const std::string& input = "") const {
    // The mounts go in front of the command, one with its value as a separate word and one joined
    // by '=', so both forms are used in each run. "/" binds tighter than "+": the path is joined
    // first, then prefixed.
    args.insert(args.begin(),
                {"--mount", "app:=" + temp_ / "game", "--mount=save:=" + temp_ / "save"});
    return vesk_.Run(args, input);
  }

  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

TEST_F(VeskMount, CatAndPutThroughMounts) {
  const ToolResult cat = Run({"cat", "app:levels\\1.bin"});
  EXPECT_EQ(cat.exitCode, 0) << cat;
  // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not 70000 bytes of
  // binary data.
  EXPECT_TRUE(cat.out == Bytes()) << cat.out.size() << " bytes for " << Bytes().size();
  EXPECT_EQ(cat.err, "");

  // save/ is empty at this point, so put has to make slots/ itself.
  const ToolResult put = Run({"put", "save:slots/1.dat"}, Bytes());
  EXPECT_EQ(put.exitCode, 0) << put;
  EXPECT_TRUE(temp_.ReadFile("save/slots/1.dat") == Bytes());

  // Both mounts in one run.
  const ToolResult copy = Run({"cp", "app:levels/1.bin", "save:copy.bin"});
  EXPECT_EQ(copy.exitCode, 0) << copy;
  EXPECT_TRUE(temp_.ReadFile("save/copy.bin") == Bytes());
}

TEST_F(VeskMount, CatAndPutFailOnVeskPaths) {
  const struct {
    std::vector<std::string> args;
    const char* path;
  } cases[] = {
      {{"cat", "app:missing.bin"}, "app:missing.bin"},
      {{"cat", "app:levels"}, "app:levels"},
      {{"cat", "app:"}, "app:"},
      {{"put", "save:"}, "save:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Every row gets the input, so put fails because of its path and not for want of something to
    // write.
    const ToolResult result = Run(c.args, "data");
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(std::string("'") + c.path + "'"), std::string::npos) << result;
  }
  // The tree is just as SetUp left it: the refused put made no file.
  EXPECT_EQ(temp_.Listing(), "game/\ngame/levels/\ngame/levels/1.bin\nsave/\n");
}

// Resolving is a matter of names, not of files: save:not/there/yet gives a path although nothing
// is there. Mount names are matched with their case, so APP: is not app:.
TEST_F(VeskMount, ResolvePrintsTheSystemPath) {
  const struct {
    const char* path;
    int exitCode;
    std::string out;
  } cases[] = {
      {"app:levels\\1.bin", 0, temp_ / "game/levels/1.bin\n"},
      {"app:", 0, temp_ / "game/\n"},
      {"save:not/there/yet", 0, temp_ / "save/not/there/yet\n"},
      {"APP:x", 1, ""},
      {"other:x", 1, ""},
      {"no-colon", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ToolResult result = Run({"resolve", c.path});
    EXPECT_EQ(result.exitCode, c.exitCode) << result;
    EXPECT_EQ(result.out, c.out);
    if (c.exitCode != 0) {
      EXPECT_NE(result.err.find(std::string("cannot resolve '") + c.path + "': "),
                std::string::npos)
          << result;
      EXPECT_NE(result.err.find("not mounted"), std::string::npos) << result;
    }
  }

  // Run without the fixture's mounts, the same name is unknown.
  const ToolResult unmounted = vesk_.Run({"resolve", "app:x"});
  EXPECT_EQ(unmounted.exitCode, 1) << unmounted;
  EXPECT_EQ(unmounted.out, "");
}

TEST_F(VeskMount, MountOptionForms) {
  // A name without its ':' gets one.
  ToolResult result = vesk_.Run({"--mount", "data=" + temp_ / "game", "resolve", "data:x"});
  EXPECT_EQ(result.exitCode, 0) << result;
  EXPECT_EQ(result.out, temp_ / "game/x\n");

  temp_.WriteFile("file.txt", "x");
  // Exit code 2 means the text of the option is malformed; 1 means it reads well but the directory
  // cannot be mounted, being missing or a file. The last row ends right after --mount, with no
  // value to take.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } failures[] = {
      {{"--mount", "app:=" + temp_ / "missing", "resolve", "app:x"},
       1,
       "as 'app:': no such file or directory"},
      {{"--mount", "app:=" + temp_ / "file.txt", "resolve", "app:x"}, 1, "not a directory"},
      {{"--mount", "app:=" + temp_ / "game:ro,nocse", "resolve", "app:x"},
       2,
       "unknown mount option in 'ro,nocse'"},
      // A name is one word and its ':'.
      {{"--mount", "a:b:=" + temp_ / "game", "resolve", "a:b:x"}, 2, "one word and a ':'"},
      {{"--mount", "a\\b:=" + temp_ / "game", "resolve", "a/b:x"}, 2, "not 'a\\b:'"},
      {{"--mount", "a/b:=" + temp_ / "game", "resolve", "a/b:x"}, 2, "not 'a/b:'"},
      {{"--mount", ":=" + temp_ / "game", "resolve", "app:x"}, 2, "not ':'"},
      {{"--mount", "my app:=" + temp_ / "game", "resolve", "app:x"}, 2, "not 'my app:'"},
      // A ':' after the directory with nothing after it.
      {{"--mount", "app:=" + temp_ / "game:", "resolve", "app:x"}, 2, "nothing follows the ':'"},
      {{"--mount", "app:", "resolve", "app:x"}, 2, "--mount needs NAME=DIR"},
      {{"--mount", "=" + temp_ / "game", "resolve", "app:x"}, 2, "--mount needs NAME=DIR"},
      {{"--mount"}, 2, "--mount needs NAME=DIR"},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.message);
    result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result;
  }
}

// A drive alone is the working directory on that drive, mounted as ls lists it.
TEST_F(VeskMount, ADriveAloneMountsAsLsListsIt) {
#ifndef _WIN32
  GTEST_SKIP() << "drives are Windows's";
#else
  const ToolResult direct = vesk_.Run({"ls", "C:"});
  // The rest is measured against this listing, so there is no point in going on without it.
  ASSERT_EQ(direct.exitCode, 0) << direct;
  const ToolResult mounted = vesk_.Run({"--mount", "app:=C:", "ls", "app:"});
  EXPECT_EQ(mounted.exitCode, 0) << mounted;
  EXPECT_EQ(mounted.out, direct.out);
  // Two empty listings would also be equal, so the match above counts only if something was
  // listed.
  EXPECT_NE(mounted.out, "");
  // The list shows the directory as it was given, not the working directory it stands for.
  const ToolResult listed = vesk_.Run({"--mount", "app:=C:", "mounts"});
  EXPECT_EQ(listed.out, "app: C:\n");
#endif
}

// Options after the directory, and a name given again: its roots are searched
// in the order given, and written through the first one that is not ro.
TEST_F(VeskMount, OptionsAndLayeredRoots) {
  // Has the same relative path as the file SetUp puts in game/, so which content comes back tells
  // which root was searched first.
  temp_.WriteFile("mod/levels/1.bin", "mod");
  temp_.WriteFile("game/Readme.TXT", "readme");
  // Both roots in front are ro, which leaves save/ as the first that takes a write. save/ is also
  // mounted as other:, there with confined.
  const std::vector<std::string> mounts = {
      "--mount", "app:=" + temp_ / "mod:ro", "--mount", "app:=" + temp_ / "game:ro,nocase,confined",
      "--mount", "app:=" + temp_ / "save",   "--mount", "other:=" + temp_ / "save:confined"};
  const auto run = [&](std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), mounts.begin(), mounts.end());
    return vesk_.Run(args, input);
  };

  // The option words come out in a fixed order, not as typed: ro,nocase,confined is listed as
  // ro,confined,nocase. A name with several roots gets one line for each, in search order.
  ToolResult result = run({"mounts"});
  EXPECT_EQ(result.exitCode, 0) << result;
  EXPECT_EQ(result.out, "app: " + temp_ / "mod" + " (ro)\n" + "app: " + temp_ / "game" +
                            " (ro,confined,nocase)\n" + "app: " + temp_ / "save" + "\n" +
                            "other: " + temp_ / "save" + " (confined)\n");

  result = run({"cat", "app:levels/1.bin"});
  EXPECT_EQ(result.out, "mod") << result;
  result = run({"cat", "app:readme.txt"});  // found whatever its case
  EXPECT_EQ(result.out, "readme") << result;
  // Passes over mod/ and game/ and lands in save/, where levels/ does not exist yet and is made.
  result = run({"put", "app:levels/new.bin"}, "new");
  EXPECT_EQ(result.exitCode, 0) << result;
  EXPECT_EQ(temp_.ReadFile("save/levels/new.bin"), "new");
  EXPECT_FALSE(temp_.Exists("mod/levels/new.bin"));
  // The file does exist at that place, so it is confined that makes this fail and not a missing
  // file.
  result = run({"cat", "other:../game/levels/1.bin"});
  EXPECT_EQ(result.exitCode, 1) << result;

  // Having no mounts is no error: the list is just empty.
  result = vesk_.Run({"mounts"});
  EXPECT_EQ(result.exitCode, 0) << result;
  EXPECT_EQ(result.out, "");
  result = vesk_.Run({"mounts", "extra"});
  EXPECT_EQ(result.exitCode, 2) << result;
}

// nolinks follows no link, and confined only one that stays inside; the
// option words show in the mount list.
TEST_F(VeskMount, LinkOptionsRefuseLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "the links come from the POSIX side (tests/mount/confined_link_test.cpp)";
#else
  temp_.WriteFile("outside.txt", "outside");
  temp_.WriteFile("game/f.txt", "inside");
  // A relative target counts from the directory of the link, so this one leads from game/ up to
  // outside.txt, while the next stays within game/.
  std::filesystem::create_symlink("../outside.txt", U8(temp_ / "game/out"));
  std::filesystem::create_symlink("f.txt", U8(temp_ / "game/in"));
  // Without options both links are followed, which shows that they work and that the later
  // refusals come from the options. The last row shows that nolinks still reads a plain file.
  const struct {
    const char* options;
    const char* path;
    int exitCode;
    const char* out;
  } cases[] = {
      {"", "app:out", 0, "outside"},          {"", "app:in", 0, "inside"},
      {":nolinks", "app:out", 1, ""},         {":nolinks", "app:in", 1, ""},
      {":confined", "app:out", 1, ""},        {":confined", "app:in", 0, "inside"},
      {":nolinks", "app:f.txt", 0, "inside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + c.path);
    // The options text brings its own ':', so the empty one leaves a bare directory.
    const ToolResult result =
        vesk_.Run({"--mount", "app:=" + temp_ / "game" + c.options, "cat", c.path});
    EXPECT_EQ(result.exitCode, c.exitCode) << result;
    EXPECT_EQ(result.out, c.out);
  }
  const ToolResult listed =
      vesk_.Run({"--mount", "app:=" + temp_ / "game:confined,nolinks", "mounts"});
  EXPECT_EQ(listed.out, "app: " + temp_ / "game" + " (confined,nolinks)\n") << listed;
#endif
}

TEST_F(VeskMount, MkdirMakesOneDirectory) {
  const struct {
    std::string path;
    int exitCode;
  } cases[] = {
      {temp_ / "new", 0}, {temp_ / "new", 1}, {temp_ / "no/such", 1}, {"relative", 0},
      {"app:made", 0},    {"app:made", 1},    {"app:no/such", 1},     {"save:made\\below", 1},
  };
  // The rows run in order and build on each other: the second mkdir of new and of app:made fails
  // because the first one made it. no/such fails as its parent is missing, and save:made\below
  // because made/ is in game/, not in save/.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ToolResult result = Run({"mkdir", c.path});
    EXPECT_EQ(result.exitCode, c.exitCode) << result;
    EXPECT_EQ(result.out, "");
  }
  // Just three directories were added, one for each row that succeeds; no/ is absent, so a failed
  // mkdir leaves no parent behind.
  EXPECT_EQ(temp_.Listing(),
            "game/\ngame/levels/\ngame/levels/1.bin\ngame/made/\nnew/\nrelative/\nsave/\n");
}

}  // namespace
}  // namespace veskfs::test
