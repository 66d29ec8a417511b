// vesk cp between system paths and vesk paths, in both directions and into
// directories, and how it fails: always naming the path, never emptying the
// source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

// NUL, CR LF, Ctrl-Z and every byte value, over two of the tool's 64 KiB chunks.
std::string Content(char seed) {
  std::string content("\0\r\n\x1a", 4);
  content.push_back(seed);
  for (int i = 0; content.size() < 140000; ++i)
    content.push_back(static_cast<char>((i * 11 + seed) % 256));
  return content;
}

class VeskCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("src.bin", Content('s'));
    temp_.WriteFile("game/levels/1.bin", Content('g'));
    temp_.MakeDir("save");
  }

  // vesk with app: on game/ and save: on save/.
  ToolResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(),
                {"--mount", "app:=" + temp_ / "game", "--mount", "save:=" + temp_ / "save"});
    return vesk_.Run(args);
  }

  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

TEST_F(VeskCopy, CopiesBetweenSystemAndVeskPaths) {
  const struct {
    std::string from;
    std::string to;
    const char* file;  // the copy, relative to temp_
    char seed;         // of the content it must hold
  } cases[] = {
      {temp_ / "src.bin", temp_ / "out/deep/copy.bin", "out/deep/copy.bin", 's'},
      {"src.bin", "rel\\copy.bin", "rel/copy.bin", 's'},
      {temp_ / "src.bin", "save:slots/1.bin", "save/slots/1.bin", 's'},
      {"app:levels\\1.bin", temp_ / "out/level.bin", "out/level.bin", 'g'},
      {"app:levels/1.bin", "level.bin", "level.bin", 'g'},
      // Into a directory, under the source's name.
      {temp_ / "src.bin", temp_ / "save", "save/src.bin", 's'},
      {temp_ / "src.bin", temp_ / "game/", "game/src.bin", 's'},
      {"app:levels/1.bin", "save:", "save/1.bin", 'g'},
      {"src.bin", "save:slots", "save/slots/src.bin", 's'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    const ToolResult result = Run({"cp", c.from, c.to});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, "");
    // Not a terminal: no progress line.
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(temp_.ReadFile(c.file) == Content(c.seed)) << c.file << " holds other bytes";
  }
  EXPECT_TRUE(temp_.ReadFile("src.bin") == Content('s'));
}

TEST_F(VeskCopy, ReplacesAnExistingFile) {
  temp_.WriteFile("save/old.bin", std::string(200000, 'o'));
  const ToolResult result = Run({"cp", "app:levels/1.bin", "save:old.bin"});
  EXPECT_EQ(result.exitCode, 0) << result;
  EXPECT_TRUE(temp_.ReadFile("save/old.bin") == Content('g'));
}

TEST_F(VeskCopy, FailsNamingThePathAndWhy) {
  const std::string listing = temp_.Listing();
  const struct {
    std::string from;
    std::string to;
    std::string message;
  } cases[] = {
      {temp_ / "missing.bin", temp_ / "copy.bin",
       "cannot open '" + temp_ / "missing.bin" + "' for reading: no such file"},
      {"missing.bin", "copy.bin", "cannot open 'missing.bin' for reading: no such file"},
      {"app:missing.bin", "copy.bin", "cannot open 'app:missing.bin' for reading: no such file"},
      {"app:levels", "copy.bin", "cannot open 'app:levels' for reading: is a directory"},
      {temp_ / "src.bin", temp_ / "src.bin/inside.bin",
       "cannot open '" + temp_ / "src.bin/inside.bin" + "' for writing: not a directory"},
      {"src.bin", "app:levels/1.bin/x", "cannot open 'app:levels/1.bin/x' for writing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    const ToolResult result = Run({"cp", c.from, c.to});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result;
  }
  EXPECT_EQ(temp_.Listing(), listing);
}

// Opening the destination for writing empties it: were it the source, the
// copy would destroy what it copies.
TEST_F(VeskCopy, RefusesToCopyAFileOntoItself) {
  const struct {
    std::string from;
    std::string to;
  } cases[] = {
      {temp_ / "src.bin", temp_ / "src.bin"},
      {"src.bin", temp_ / "src.bin"},
      {"src.bin", "./src.bin"},
      {"app:levels/1.bin", temp_ / "game/levels/1.bin"},
      {"app:levels/1.bin", temp_ / "game/levels"},  // into its own directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    const ToolResult result = Run({"cp", c.from, c.to});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_NE(result.err.find("are the same file"), std::string::npos) << result;
    EXPECT_NE(result.err.find("'" + c.from + "'"), std::string::npos) << result;
  }
  EXPECT_TRUE(temp_.ReadFile("src.bin") == Content('s'));
  EXPECT_TRUE(temp_.ReadFile("game/levels/1.bin") == Content('g'));
}

// A write through a name with several roots goes to the first writable one,
// not to the root a read finds the file in: copying a file of a read-only root
// onto its own vesk path copies it up, and leaves the source as it was.
TEST_F(VeskCopy, CopiesUpIntoTheRootThatTakesTheWrite) {
  temp_.WriteFile("base/levels/2.bin", Content('b'));
  temp_.MakeDir("mod");
  const std::vector<std::string> mounts = {"--mount", "app:=" + temp_ / "save",
                                           "--mount", "app:=" + temp_ / "mod:ro",
                                           "--mount", "app:=" + temp_ / "base:ro"};
  for (const std::string& from : {std::string("app:levels/2.bin"), temp_ / "base/levels/2.bin"}) {
    SCOPED_TRACE(from);
    std::vector<std::string> args = mounts;
    args.insert(args.end(), {"cp", from, "app:levels/2.bin"});
    const ToolResult result = vesk_.Run(args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(temp_.ReadFile("save/levels/2.bin") == Content('b'));
    EXPECT_TRUE(temp_.ReadFile("base/levels/2.bin") == Content('b'));
    std::filesystem::remove_all(U8(temp_ / "save/levels"));
  }
  // Once the copy is there, it is the file a read finds and a write opens.
  std::vector<std::string> args = mounts;
  temp_.WriteFile("save/levels/2.bin", Content('s'));
  args.insert(args.end(), {"cp", "app:levels/2.bin", temp_ / "save/levels/2.bin"});
  const ToolResult again = vesk_.Run(args);
  EXPECT_EQ(again.exitCode, 1) << again;
  EXPECT_NE(again.err.find("are the same file"), std::string::npos) << again;
  EXPECT_TRUE(temp_.ReadFile("save/levels/2.bin") == Content('s'));
}

// put with its own output file on standard input would empty the file before
// reading it: refused, the file kept, whatever path names it.
TEST_F(VeskCopy, PutRefusesTheFileItReads) {
  for (const std::string& path :
       {std::string("src.bin"), temp_ / "src.bin", std::string("./src.bin")}) {
    SCOPED_TRACE(path);
    const ToolResult result = vesk_.RunReading(temp_ / "src.bin", {"put", path});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_NE(result.err.find("standard input and '" + path + "' are the same file"),
              std::string::npos)
        << result;
    EXPECT_TRUE(temp_.ReadFile("src.bin") == Content('s'));
  }
  const ToolResult vesk =
      vesk_.RunReading(temp_ / "game/levels/1.bin",
                       {"--mount", "app:=" + temp_ / "game", "put", "app:levels/1.bin"});
  EXPECT_EQ(vesk.exitCode, 1) << vesk;
  EXPECT_TRUE(temp_.ReadFile("game/levels/1.bin") == Content('g'));
  // Another file as input is written as ever.
  const ToolResult other = vesk_.RunReading(temp_ / "src.bin", {"put", "other.bin"});
  EXPECT_EQ(other.exitCode, 0) << other;
  EXPECT_TRUE(temp_.ReadFile("other.bin") == Content('s'));
}

// put --atomic (-a) replaces the file in one step, through the mounts and by
// system path alike, and leaves nothing beside it; a target it cannot save
// keeps its old content. Only put takes the option.
TEST_F(VeskCopy, PutAtomicReplacesInOneStep) {
  const std::vector<std::vector<std::string>> runs = {
      {"put", "--atomic", temp_ / "game/levels/1.bin"},
      {"--mount", "app:=" + temp_ / "game", "put", "-a", "app:levels/1.bin"},
      {"put", "--atomic", temp_ / "game/new/made.bin"},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args.back());
    const ToolResult result = vesk_.RunReading(temp_ / "src.bin", args);
    EXPECT_EQ(result.exitCode, 0) << result;
  }
  EXPECT_TRUE(temp_.ReadFile("game/levels/1.bin") == Content('s'));
  EXPECT_TRUE(temp_.ReadFile("game/new/made.bin") == Content('s'));
  // Nothing but the files themselves: no temporary left beside them.
  EXPECT_EQ(temp_.Listing().find(".veskfs-save"), std::string::npos) << temp_.Listing();
  // A directory where the file would go: refused, the directory kept.
  temp_.MakeDir("game/dir.bin");
  const ToolResult refused =
      vesk_.RunReading(temp_ / "src.bin", {"put", "--atomic", temp_ / "game/dir.bin"});
  EXPECT_EQ(refused.exitCode, 1) << refused;
  EXPECT_TRUE(temp_.IsDir("game/dir.bin"));
  const ToolResult cat = vesk_.RunReading(temp_ / "src.bin", {"cat", "--atomic", "src.bin"});
  EXPECT_EQ(cat.exitCode, 2) << cat;
}

TEST_F(VeskCopy, NeedsTwoPaths) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"cp"}, {"cp", "src.bin"}, {"cp", "src.bin", "a", "b"}}) {
    SCOPED_TRACE(args.size());
    const ToolResult result = Run(args);
    EXPECT_EQ(result.exitCode, 2) << result;
    EXPECT_NE(result.err.find("cp takes two paths"), std::string::npos) << result;
  }
  EXPECT_FALSE(temp_.Exists("a"));
}

}  // namespace
}  // namespace veskfs::test
