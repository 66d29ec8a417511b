// vesk ls and vesk tree, on system paths and on vesk paths: what they print,
// in which order, and how they fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

// Runs vesk ls and vesk tree over one small directory and compares what they print, byte for byte
// where they succeed. SetUp builds data/ in a temporary directory; the tests reach it by absolute
// path, by a path relative to the working directory, and as app: once Mounted has put the mount
// option in front of the arguments. Backslashed rewrites a path with the other separator, which
// must list the same entries. Failures are checked by exit code and message: 1 when the path
// cannot be listed, 2 when the number of paths is wrong.
std::string Backslashed(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// data/ holds two files whose names sort around a directory's (docs/ and
// docs-old.txt), a name outside ASCII, an empty directory and a nested file.
class VeskListing : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("data/a.txt", "a");
    // The escapes are the two UTF-8 bytes of one letter; the second ends at '.', which is no hex
    // digit.
    temp_.WriteFile("data/caf\xC3\xA9.txt", "c");
    temp_.WriteFile("data/docs/x.txt", "x");
    temp_.WriteFile("data/docs/img/pic.bin", "p");
    temp_.MakeDir("data/docs/empty");
    temp_.WriteFile("data/docs-old.txt", "o");
  }

  // Inserts at the front, so the command keeps its place before its own arguments and the path
  // stays last, where the tests take it with args.back() to label a failure.
  std::vector<std::string> Mounted(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--mount", "app:=" + temp_ / "data"});
    return args;
  }

  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

TEST_F(VeskListing, LsPrintsTheEntriesSortedWithDirectoriesMarked) {
  const std::string top = "a.txt\ncaf\xC3\xA9.txt\ndocs/\ndocs-old.txt\n";
  std::string topLong;  // ls -l tells what stat tells
  for (const char* name : {"a.txt", "caf\xC3\xA9.txt", "docs/", "docs-old.txt"})
    topLong += LongLine(vesk_.Run({"stat", temp_ / "data/" + name}).out, name);
  const std::string docs = "empty/\nimg/\nx.txt\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"ls", temp_ / "data"}, top},
      {{"ls", temp_ / "data/"}, top},
      {{"ls", Backslashed(temp_ / "data")}, top},
      {{"ls", "data"}, top},  // relative to the working directory
      {{"ls", "-l", temp_ / "data"}, topLong},
      {{"ls", temp_ / "data/docs"}, docs},
      {{"ls", temp_ / "data/docs/empty"}, ""},
      {Mounted({"ls", "app:"}), top},
      {Mounted({"ls", "-l", "app:"}), topLong},
      {Mounted({"ls", "app:docs"}), docs},
      {Mounted({"ls", "app:docs\\"}), docs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(VeskListing, TreePrintsEverythingBelowIndented) {
  // Two spaces for each level below the root: docs/ has two, img/ four and pic.bin six. The root's
  // own line is not part of this text, since it repeats the path as it was typed, with a trailing
  // slash if there was one.
  const std::string below =
      "  a.txt\n"
      "  caf\xC3\xA9.txt\n"
      "  docs/\n"
      "    empty/\n"
      "    img/\n"
      "      pic.bin\n"
      "    x.txt\n"
      "  docs-old.txt\n";
  const std::string system = temp_ / "data";
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"tree", system}, system + "\n" + below},
      {{"tree", system + "/"}, system + "/\n" + below},
      {Mounted({"tree", "app:"}), "app:\n" + below},
      {Mounted({"tree", "app:docs/img"}), "app:docs/img\n  pic.bin\n"},
      {{"tree", temp_ / "data/docs/empty"}, temp_ / "data/docs/empty\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(VeskListing, ListingWhatIsNotADirectoryFailsNamingIt) {
  const struct {
    const char* command;
    std::string path;
    const char* reason;
  } cases[] = {
      {"ls", temp_ / "missing", "no such file or directory"},
      {"ls", temp_ / "data/a.txt/", "not a directory"},
      {"tree", temp_ / "missing", "no such file or directory"},
      {"tree", temp_ / "data/a.txt", "not a directory"},
      {"tree", "app:a.txt", "not a directory"},
      {"ls", "app:missing", "no such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path);
    // The mount is given for system paths too, which must be treated as if it were not there.
    const ToolResult result = vesk_.Run(Mounted({c.command, c.path}));
    EXPECT_EQ(result.exitCode, 1) << result;
    // A successful tree begins with the root's line, so the path has to be checked before anything
    // is printed.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("'" + c.path + "': " + c.reason), std::string::npos) << result;
  }
}

// As ls lists a file operand: the path as given, and what stat tells with -l.
TEST_F(VeskListing, LsOfAFileListsTheFile) {
  const std::string stat = vesk_.Run({"stat", temp_ / "data/a.txt"}).out;
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"ls", temp_ / "data/a.txt"}, temp_ / "data/a.txt" + "\n"},
      {{"ls", "-l", temp_ / "data/a.txt"}, LongLine(stat, temp_ / "data/a.txt")},
      {{"ls", "data/docs/x.txt"}, "data/docs/x.txt\n"},
      {Mounted({"ls", "-l", "app:a.txt"}), LongLine(stat, "app:a.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

// A name with control characters goes out as it is to a pipe or file (for
// programs that read it), and quoted as a shell reads it back with -b (as on a
// terminal).
TEST_F(VeskListing, NamesWithControlCharactersAreQuotedWithB) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows allows no control characters in file names";
#else
  temp_.WriteFile("odd/a\nb", "");
  temp_.WriteFile("odd/it's\t\x01", "");
  temp_.WriteFile("odd/plain name", "");
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"ls", "odd"}, "a\nb\nit's\t\x01\nplain name\n"},
      {{"ls", "-b", "odd"}, "'a'$'\\n''b'\n'it'\\''s'$'\\t'$'\\001'\nplain name\n"},
      {{"tree", "-b", "odd"}, "odd\n  'a'$'\\n''b'\n  'it'\\''s'$'\\t'$'\\001'\n  plain name\n"},
      {{"--mount", "app:=" + temp_ / "odd", "ls", "-b", "app:"},
       "'a'$'\\n''b'\n'it'\\''s'$'\\t'$'\\001'\nplain name\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
  }
#endif
}

// On Windows a console shows UTF-16: names outside ASCII come out whole there,
// whatever the code page, and as UTF-8 bytes to a file (the other tests).
TEST_F(VeskListing, AConsoleShowsNamesOutsideAscii) {
  if (!ConsoleAvailable())
    GTEST_SKIP() << "no console to show the output in (Windows only; under Wine only when the "
                    "tests run from a terminal)";
  temp_.WriteFile("data/\xE6\x97\xA5\xE6\x9C\xAC.txt", "");  // two CJK characters
  const ToolResult result = vesk_.Run({"ls", "data"}, "", ToolOutput::kConsole);
  EXPECT_EQ(result.exitCode, 0) << result;
  EXPECT_EQ(result.out,
            "a.txt\ncaf\xC3\xA9.txt\ndocs/\ndocs-old.txt\n\xE6\x97\xA5\xE6\x9C\xAC.txt\n");
}

// ls takes any number of paths (none: the working directory, see
// vesk_operands_test.cpp), tree at most one.
TEST_F(VeskListing, TreeTakesAtMostOnePath) {
  const std::vector<std::string> usages[] = {{"tree", "a", "b"}, {"tree", "a", "b", "c"}};
  for (const auto& args : usages) {
    SCOPED_TRACE(args.size());
    const ToolResult result = vesk_.Run(args);
    EXPECT_EQ(result.exitCode, 2) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("usage: vesk " + args[0]), std::string::npos) << result;
  }
}

}  // namespace
}  // namespace veskfs::test
