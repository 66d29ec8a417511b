// What the commands take besides one path: '-' for the standard streams,
// several operands or none, mkdir -p, cp -p, and long options by a prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

class VeskOperands : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("a.txt", "aaa\n");
    temp_.WriteFile("b.txt", "bbb\n");
    temp_.WriteFile("dir/x.txt", "x");
    temp_.MakeDir("dir/sub");
  }

  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

// '-' as a source is standard input, as a target standard output, through a
// mount as through system paths.
TEST_F(VeskOperands, DashIsTheStandardStream) {
  const std::string mount = "app:=" + temp_ / "dir";
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    const char* file;  // what the command wrote, or null
    std::string content;
  } cases[] = {
      {{"cat", "-"}, "from input", "from input", nullptr, ""},
      {{"cat", "a.txt", "-", "b.txt"}, "in\n", "aaa\nin\nbbb\n", nullptr, ""},
      {{"put", "-"}, "to output", "to output", nullptr, ""},
      {{"cp", "-", "c.txt"}, "copied", "", "c.txt", "copied"},
      {{"cp", "a.txt", "-"}, "", "aaa\n", nullptr, ""},
      {{"--mount", mount, "cp", "-", "app:y.txt"}, "why", "", "dir/y.txt", "why"},
      {{"--mount", mount, "cp", "app:x.txt", "-"}, "", "x", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 2] + " " + c.args.back());
    const ToolResult result = vesk_.Run(c.args, c.input);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    if (c.file != nullptr) {
      EXPECT_EQ(temp_.ReadFile(c.file), c.content);
    }
  }
  EXPECT_FALSE(temp_.Exists("-"));
  // Standard input has no name to copy into a directory under.
  const ToolResult into = vesk_.Run({"cp", "-", "dir"}, "data");
  EXPECT_EQ(into.exitCode, 1) << into;
  EXPECT_NE(into.err.find("'dir'"), std::string::npos) << into;
}

// cat goes on past a path it cannot open, and fails at the end.
TEST_F(VeskOperands, CatWritesEveryFileAndFailsForAMissingOne) {
  const ToolResult result = vesk_.Run({"cat", "a.txt", "missing.txt", "b.txt"});
  EXPECT_EQ(result.exitCode, 1) << result;
  EXPECT_EQ(result.out, "aaa\nbbb\n");
  EXPECT_NE(result.err.find("'missing.txt'"), std::string::npos) << result;
  EXPECT_NE(result.err.find("no such file or directory"), std::string::npos) << result;
}

TEST_F(VeskOperands, LsAndTreeListTheWorkingDirectoryOrEveryPath) {
  std::string longTop;
  for (const char* name : {"a.txt", "b.txt", "dir/"})
    longTop += LongLine(vesk_.Run({"stat", name}).out, name);
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"ls"}, "a.txt\nb.txt\ndir/\n"},
      {{"ls", "-l"}, longTop},
      {{"ls", "a.txt", "dir", "dir/sub"}, "a.txt\n\ndir:\nsub/\nx.txt\n\ndir/sub:\n"},
      {{"tree"}, ".\n  a.txt\n  b.txt\n  dir/\n    sub/\n    x.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  // A path that cannot be listed fails the command, the others are listed.
  const ToolResult some = vesk_.Run({"ls", "missing", "dir/sub"});
  EXPECT_EQ(some.exitCode, 1) << some;
  EXPECT_EQ(some.out, "dir/sub:\n");
  EXPECT_NE(some.err.find("'missing'"), std::string::npos) << some;
}

TEST_F(VeskOperands, MkdirMakesTheMissingParentsWithP) {
  const ToolResult without = vesk_.Run({"mkdir", "new/deeper/deepest"});
  EXPECT_EQ(without.exitCode, 1) << without;
  EXPECT_FALSE(temp_.Exists("new"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"mkdir", "-p", "new/deeper/deepest"},
        {"mkdir", "-p", "new/deeper/deepest"},  // there already: no failure
        {"mkdir", "-p", "dir/sub"},
        {"--mount", "app:=" + temp_ / "dir", "mkdir", "-p", "app:m/n"}}) {
    SCOPED_TRACE(args.back());
    const ToolResult result = vesk_.Run(args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.err, "");
  }
  EXPECT_TRUE(temp_.IsDir("new/deeper/deepest"));
  EXPECT_TRUE(temp_.IsDir("dir/m/n"));
  // A file in the way is no directory.
  const ToolResult file = vesk_.Run({"mkdir", "-p", "a.txt/sub"});
  EXPECT_EQ(file.exitCode, 1) << file;
  EXPECT_NE(file.err.find("a.txt"), std::string::npos) << file;
  const ToolResult self = vesk_.Run({"mkdir", "-p", "a.txt"});
  EXPECT_EQ(self.exitCode, 1) << self;
}

// -p keeps the mode (the execute bit, read-only) and the modification time.
TEST_F(VeskOperands, CopyKeepsModeAndTimeWithP) {
  namespace fs = std::filesystem;
  const fs::path source = U8(temp_ / "a.txt");
  const auto time = fs::last_write_time(source) - std::chrono::hours(24 * 400);
  fs::last_write_time(source, time);
  // On Windows the mode is the read-only attribute.
#ifdef _WIN32
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#else
  fs::permissions(source, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::others_exec);
#endif
  const fs::perms kept = fs::status(source).permissions();
  ASSERT_EQ(kept & fs::perms::owner_write, fs::perms::none);
  const ToolResult usual = vesk_.Run({"cp", "a.txt", "usual.txt"});
  EXPECT_EQ(usual.exitCode, 0) << usual;
  EXPECT_NE(fs::status(U8(temp_ / "usual.txt")).permissions(), kept);
  EXPECT_NE(fs::last_write_time(U8(temp_ / "usual.txt")), time);
  for (const std::string& target : {std::string("kept.txt"), std::string("app:kept.txt")}) {
    SCOPED_TRACE(target);
    const ToolResult result =
        vesk_.Run({"--mount", "app:=" + temp_ / "dir", "cp", "-p", "a.txt", target});
    EXPECT_EQ(result.exitCode, 0) << result;
    const fs::path copy = U8(target == "kept.txt" ? temp_ / "kept.txt" : temp_ / "dir/kept.txt");
    EXPECT_EQ(fs::status(copy).permissions(), kept);
    EXPECT_EQ(fs::last_write_time(copy), time);
    EXPECT_EQ(temp_.ReadFile("a.txt"), "aaa\n");
    fs::permissions(copy, fs::perms::owner_all);  // so that the directory can go
  }
  fs::permissions(source, fs::perms::owner_all);
}

// As getopt_long takes them: a prefix that only one long option has.
TEST_F(VeskOperands, LongOptionsByAPrefix) {
  const ToolResult version = vesk_.Run({"--version"});
  const ToolResult help = vesk_.Run({"--help"});
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--vers"}, version.out},
      {{"--v"}, version.out},
      {{"--he"}, help.out},
      {{"--mo", "app:=dir", "cat", "app:x.txt"}, "x"},
      {{"--mou=app:=dir", "cat", "app:x.txt"}, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
  }
  const struct {
    std::vector<std::string> args;
    const char* message;
  } usages[] = {
      {{"--versions"}, "unknown option '--versions'"},
      {{"--help=x"}, "option '--help' takes no value"},
      {{"--x"}, "unknown option '--x'"},
  };
  for (const auto& c : usages) {
    SCOPED_TRACE(c.message);
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 2) << result;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result;
  }
}

}  // namespace
}  // namespace veskfs::test
