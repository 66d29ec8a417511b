// vesk rm, mv, mkdir -p on vesk paths and prefdir: the library's changes to a
// mount's tree and its user folder, with GNU exit codes (0 done, 1 failed, 2
// bad usage) and messages that name the path and the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

class VeskTree : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("save/slot.dat", "slot");
    temp_.WriteFile("save/other.dat", "other");
    temp_.MakeDir("save/old");
    temp_.WriteFile("base/shipped.dat", "shipped");
    temp_.WriteFile("base/slot.dat", "base slot");
    temp_.MakeDir("other");
  }

  // vesk with game: over save/ (writable) and base/ (read-only, searched
  // after it), ro: on base/ alone and other: on other/.
  ToolResult Run(std::vector<std::string> args) const {
    args.insert(
        args.begin(),
        {"--mount", "game:=" + temp_ / "save", "--mount", "game:=" + temp_ / "base" + ":ro",
         "--mount", "ro:=" + temp_ / "base" + ":ro", "--mount", "other:=" + temp_ / "other"});
    return vesk_.Run(args);
  }

  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

struct Refused {
  std::vector<std::string> args;
  int exitCode;
  std::string message;  // a part of standard error
};

TEST_F(VeskTree, RefusalsNameThePathAndTheReasonAndChangeNothing) {
  const Refused cases[] = {
      {{"rm", "game:shipped.dat"},
       1,
       "vesk: cannot remove 'game:shipped.dat': read-only file system"},
      {{"rm", "game:none.dat"}, 1, "vesk: cannot remove 'game:none.dat': no such file"},
      {{"rm", "ro:slot.dat"}, 1, "cannot remove 'ro:slot.dat': read-only file system"},
      {{"rm", temp_ / "save/slot.dat"}, 1, "not a vesk path"},
      {{"rm", "nomount:x"}, 1, "'nomount:' is not mounted"},
      {{"rm"}, 2, "usage: vesk rm VPATH..."},
      {{"mv", "game:none.dat", "game:x.dat"},
       1,
       "vesk: cannot move 'game:none.dat' to 'game:x.dat': no such file"},
      {{"mv", "game:slot.dat", "ro:x.dat"}, 1, "read-only file system"},
      {{"mv", "game:slot.dat", "other:x.dat"}, 1, "operation not supported"},
      {{"mv", "game:old", "game:other.dat"}, 1, "not a directory"},
      {{"mv", "game:slot.dat"}, 2, "usage: vesk mv VSRC VDST"},
      {{"mkdir", "-p", "game:other.dat/sub"},
       1,
       "vesk: cannot create directory 'game:other.dat/sub': not a directory"},
      {{"prefdir", "Studio", "../up"}, 1, "vesk: cannot find the folder of 'Studio' '../up': "},
  };
  const std::string before = temp_.Listing();
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const ToolResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(temp_.Listing(), before);
}

TEST_F(VeskTree, RemoveMoveAndMakeThroughTheWritableRoot) {
  const std::vector<std::string> steps[] = {
      {"mkdir", "-p", "game:slots/2027"},
      {"mkdir", "-p", "game:slots/2027"},           // there already: no failure
      {"mv", "game:other.dat", "game:slots/2027"},  // into the directory
      {"mv", "game:slots/2027/other.dat", "game:slots/renamed.dat"},
      {"rm", "game:slot.dat", "game:old"},
  };
  for (const std::vector<std::string>& args : steps) {
    SCOPED_TRACE(args.front() + " " + args[1]);
    const ToolResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(temp_.ReadFile("save/slots/renamed.dat"), "other");
  EXPECT_TRUE(temp_.IsDir("save/slots/2027"));
  EXPECT_FALSE(temp_.Exists("save/slot.dat"));
  EXPECT_FALSE(temp_.Exists("save/old"));
  // The base file of the removed name shows again.
  const ToolResult cat = Run({"cat", "game:slot.dat"});
  EXPECT_EQ(cat.exitCode, 0) << cat;
  EXPECT_EQ(cat.out, "base slot");
  // One bad operand of several: the others are removed, the exit is 1.
  const ToolResult some = Run({"rm", "game:none", "game:slots/renamed.dat"});
  EXPECT_EQ(some.exitCode, 1) << some;
  EXPECT_FALSE(temp_.Exists("save/slots/renamed.dat"));
}

TEST_F(VeskTree, PrefdirPrintsTheFolderItMade) {
#ifdef _WIN32
  const ScopedEnvironment data("APPDATA", temp_ / "data");
#else
  const ScopedEnvironment data("XDG_DATA_HOME", temp_ / "data");
#endif
  const ToolResult result = vesk_.Run({"prefdir", "Studio", "Game"});
  EXPECT_EQ(result.exitCode, 0) << result;
  EXPECT_EQ(result.out, temp_ / "data/Studio/Game/" + "\n");
  EXPECT_TRUE(temp_.IsDir("data/Studio/Game"));
}

}  // namespace
}  // namespace veskfs::test
