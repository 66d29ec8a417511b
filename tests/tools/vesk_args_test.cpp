// How vesk takes its arguments, as GNU tools take them: options anywhere before
// "--", "--" ending them, unknown options and commands refused with a pointer
// to the help (and the nearest command), and "vesk help [COMMAND]".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

// Each test gets its own directory and a runner that works in it, so the relative paths in the
// tables name files made here. The exit codes tell the outcomes apart: 0 for success, 1 for a
// command that ran and failed, 2 for arguments that vesk refuses.
class VeskArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("game/level.txt", "level\n");
    // The leading dash makes the name look like an option; the cases below reach it after "--" or
    // as "./-dash.txt".
    temp_.WriteFile("-dash.txt", "dash\n");
  }

  // Must stay before vesk_: members are initialized in declaration order, and vesk_ is built from
  // temp_.path().
  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

TEST_F(VeskArguments, UsageErrorsExitTwoPointingToTheHelp) {
  // In "-lz" the letters are taken one by one: ls knows -l, so the message names -z alone. After
  // "--" even "--help" is read as the name of a command.
  const struct {
    std::vector<std::string> args;
    const char* message;  // part of what stderr must say
  } cases[] = {
      {{"-x", "cat", "f"}, "unknown option '-x'"},
      {{"cat", "-x", "f"}, "unknown option '-x' for 'cat'"},
      {{"ls", "-lz", "game"}, "unknown option '-z' for 'ls'"},
      {{"cat", "--frobnicate", "f"}, "unknown option '--frobnicate'"},
      {{"cta", "f"}, "unknown command 'cta' (did you mean 'cat'?)"},
      {{"lss", "game"}, "unknown command 'lss' (did you mean 'ls'?)"},
      {{"tre", "game"}, "unknown command 'tre' (did you mean 'tree'?)"},
      {{"help", "mkdri"}, "(did you mean 'mkdir'?)"},
      {{"help", "cat", "ls"}, "help takes at most one command"},
      {{"--", "--help"}, "unknown command '--help'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 2) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result;
    EXPECT_NE(result.err.find("--help"), std::string::npos) << result;
  }
}

TEST_F(VeskArguments, FarFetchedCommandsGetNoSuggestion) {
  for (const char* name : {"frobnicate", "xyz", "q"}) {
    SCOPED_TRACE(name);
    const ToolResult result = vesk_.Run({name, "x"});
    EXPECT_EQ(result.exitCode, 2) << result;
    EXPECT_NE(result.err.find("unknown command '" + std::string(name) + "'"), std::string::npos)
        << result;
    EXPECT_EQ(result.err.find("did you mean"), std::string::npos) << result;
  }
}

TEST_F(VeskArguments, OptionsAnywhereBeforeTheirEnd) {
  const std::string mount = "app:=" + temp_ / "game";
  // What stat prints is the reference for ls -l, so the expected line needs no file details
  // spelled out here.
  const std::string level = vesk_.Run({"stat", "game/level.txt"}).out;
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"cat", "--mount", mount, "app:level.txt"}, "level\n"},
      {{"cat", "app:level.txt", "--mount=" + mount}, "level\n"},
      {{"ls", "game", "-l"}, LongLine(level, "level.txt")},
      {{"cat", "--", "-dash.txt"}, "dash\n"},
      {{"--", "cat", "-dash.txt"}, "dash\n"},
      {{"cat", "./-dash.txt"}, "dash\n"},
  };
  for (const auto& c : cases) {
    // The second word differs in every row, while the first is mostly "cat", so it tells the rows
    // apart.
    SCOPED_TRACE(c.args[1]);
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  // After "--" an option is a path like any other.
  const ToolResult ended = vesk_.Run({"cat", "--", "--mount"});
  // Exit code 1, not 2: the word was accepted as a path, and cat failed because no such file
  // exists.
  EXPECT_EQ(ended.exitCode, 1) << ended;
  EXPECT_NE(ended.err.find("cannot open '--mount' for reading"), std::string::npos) << ended;
}

TEST_F(VeskArguments, HelpCommandShowsTheOverviewOrOnePage) {
  const ToolResult overview = vesk_.Run({"--help"});
  const struct {
    std::vector<std::string> args;
    std::string start;  // how standard output begins
  } cases[] = {
      {{"help"}, overview.out},
      {{"help", "cat"}, "usage: vesk cat PATH...\n"},
      {{"help", "ls"}, "usage: vesk ls [-lb] [PATH]...\n"},
      {{"help", "help"}, "usage: vesk help [COMMAND]\n"},
      {{"help", "--help"}, overview.out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 0) << result;
    // Only the beginning is compared, so the text after a usage line is free to change. substr
    // stops at the end of a shorter output, which then fails the comparison.
    EXPECT_EQ(result.out.substr(0, c.start.size()), c.start);
    EXPECT_EQ(result.err, "");
  }
  // The line break and two spaces tie the match to an entry of the command list. A match also
  // proves that the overview is not empty; an empty expected beginning would match any output.
  EXPECT_NE(overview.out.find("\n  help [COMMAND] "), std::string::npos) << overview;
}

}  // namespace
}  // namespace veskfs::test
