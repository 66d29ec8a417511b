// The vesk tool, run as a user runs it: arguments, standard input, standard
// output and error, exit status (0 done, 1 failed, 2 bad usage).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_runner.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// Bytes that a text-mode stream anywhere would change: NUL, CR LF, a lone CR,
// Ctrl-Z, and every other byte value; longer than the tool's 64 KiB chunk.
std::string BinaryContent() {
  std::string content("\0a\r\nb\rc\n\x1a\xff", 11);
  for (int i = 0; content.size() < 150000; ++i) content.push_back(static_cast<char>(i * 7 % 256));
  return content;
}

class VeskTool : public ::testing::Test {
 protected:
  TempDir temp_;
  VeskRunner vesk_{temp_.path()};  // runs inside temp_
};

TEST_F(VeskTool, CatWritesTheFileExactly) {
  const struct {
    const char* path;  // written as; relative ones are inside temp_
    const char* file;
    std::string content;
  } cases[] = {
      {"", "bin/data.bin", BinaryContent()},
      {"", "empty.txt", ""},
      {"text/crlf.txt", "text/crlf.txt", "one\r\ntwo\r\n"},
      {"top.txt", "top.txt", "in the working directory\n"},
  };
  for (const auto& c : cases) {
    const std::string path = c.path[0] != '\0' ? c.path : temp_ / c.file;
    SCOPED_TRACE(path);
    temp_.WriteFile(c.file, c.content);
    const ToolResult result = vesk_.Run({"cat", path});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(result.out == c.content)
        << "stdout differs: " << result.out.size() << " bytes for " << c.content.size();
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(VeskTool, CatFailsNamingThePath) {
  temp_.MakeDir("dir");
  for (const std::string& path : {temp_ / "missing.bin", temp_ / "dir", temp_ / "gone/f.bin",
                                  std::string("missing-here.bin")}) {
    SCOPED_TRACE(path);
    const ToolResult result = vesk_.Run({"cat", path});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("'" + path + "'"), std::string::npos) << result;
  }
}

TEST_F(VeskTool, PutWritesStandardInputMakingDirectories) {
  temp_.MakeDir("have");
  const struct {
    std::string path;
    const char* file;  // the file it names, relative to temp_
  } cases[] = {
      {temp_ / "new/deeper/f.bin", "new/deeper/f.bin"},
      {temp_ / "have/f.bin", "have/f.bin"},
      {"rel/deeper/f.bin", "rel/deeper/f.bin"},
      {"have/rel.bin", "have/rel.bin"},
      {"top.bin", "top.bin"},
  };
  const std::string input = BinaryContent();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ToolResult result = vesk_.Run({"put", c.path}, input);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(temp_.ReadFile(c.file) == input) << c.file << " holds other bytes";
  }
}

TEST_F(VeskTool, PutReplacesAnExistingFile) {
  for (const std::string input : {"short", ""}) {
    temp_.WriteFile("old.txt", "a much longer content than what replaces it\r\n");
    const ToolResult result = vesk_.Run({"put", temp_ / "old.txt"}, input);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(temp_.ReadFile("old.txt"), input);
  }
}

TEST_F(VeskTool, PutFailsWhereNoFileCanBe) {
  temp_.WriteFile("plain.txt", "unchanged");
  temp_.MakeDir("dir");
  for (const std::string& path : {temp_ / "plain.txt/child.bin", temp_ / "dir"}) {
    SCOPED_TRACE(path);
    const ToolResult result = vesk_.Run({"put", path}, "data");
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_NE(result.err.find("'" + path + "'"), std::string::npos) << result;
  }
  EXPECT_EQ(temp_.ReadFile("plain.txt"), "unchanged");
  EXPECT_EQ(temp_.Listing(), "dir/\nplain.txt\n");
}

// The first line of a text, without its line end (CR LF from a text-mode
// stream on Windows).
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Sets the modification time to a whole second since 1970, UTC. The file
// clock's epoch is the library's to choose, so the time is placed through the
// distance from now on both clocks (half a second in, against the moment
// between the two readings).
void SetModified(const std::string& path, int64_t unixSeconds) {
  using namespace std::chrono;
  namespace fs = std::filesystem;
  const auto systemNow = system_clock::now();
  const auto fileNow = fs::file_time_type::clock::now();
  const auto target = system_clock::time_point(seconds(unixSeconds)) + milliseconds(500);
  fs::last_write_time(U8(path),
                      fileNow + duration_cast<fs::file_time_type::duration>(target - systemNow));
}

// Whether text is a time as stat prints it: "2026-12-24T06:00:00Z".
bool IsIsoTime(const std::string& text) {
  const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

TEST_F(VeskTool, StatPrintsTypeSizeAndTime) {
  temp_.WriteFile("dir/f.txt", "12345");
  temp_.WriteFile("leap.bin", "");
  temp_.WriteFile("old.bin", "x");
  SetModified(temp_ / "dir/f.txt", 1000000000);
  SetModified(temp_ / "leap.bin", 1709251199);
  SetModified(temp_ / "old.bin", 951782400);
  const struct {
    std::string path;
    std::string out;
  } cases[] = {
      {temp_ / "dir/f.txt", "file 5 2001-09-09T01:46:40Z\n"},
      {"dir/f.txt", "file 5 2001-09-09T01:46:40Z\n"},
      {"dir\\f.txt", "file 5 2001-09-09T01:46:40Z\n"},
      {"leap.bin", "file 0 2024-02-29T23:59:59Z\n"},
      {"old.bin", "file 1 2000-02-29T00:00:00Z\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ToolResult result = vesk_.Run({"stat", c.path});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  const ToolResult mounted = vesk_.Run({"--mount", "app:=" + temp_ / "dir", "stat", "app:f.txt"});
  EXPECT_EQ(mounted.exitCode, 0) << mounted;
  EXPECT_EQ(mounted.out, "file 5 2001-09-09T01:46:40Z\n");

  // A directory's time is the system's (the test cannot set it everywhere).
  for (const std::string& path : {temp_ / "dir", temp_ / "dir/", std::string("dir")}) {
    SCOPED_TRACE(path);
    const ToolResult result = vesk_.Run({"stat", path});
    EXPECT_EQ(result.exitCode, 0) << result;
    const std::string prefix = "directory 0 ";
    ASSERT_EQ(result.out.rfind(prefix, 0), 0u) << result;
    ASSERT_EQ(result.out.back(), '\n') << result;
    EXPECT_TRUE(IsIsoTime(result.out.substr(prefix.size(), result.out.size() - prefix.size() - 1)))
        << result;
  }
}

// A missing path fails with the library's reason; a name written like a vesk
// path whose mount was forgotten is told so.
TEST_F(VeskTool, StatOfWhatIsNotThereFails) {
  temp_.WriteFile("f.txt", "x");
  const struct {
    std::string path;
    std::string message;  // the first line of standard error
  } cases[] = {
      {temp_ / "nothing",
       "vesk: cannot stat '" + temp_ / "nothing" + "': no such file or directory"},
      {temp_ / "nothing/f.txt",
       "vesk: cannot stat '" + temp_ / "nothing/f.txt" + "': no such file or directory"},
      {"nothing", "vesk: cannot stat 'nothing': no such file or directory"},
      {"f.txt/", "vesk: cannot stat 'f.txt/': not a directory"},
      {"app:f.txt", "vesk: cannot stat 'app:f.txt': 'app:' is not mounted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ToolResult result = vesk_.Run({"stat", c.path});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FirstLine(result.err), c.message) << result;
  }
}

// Without --mount, a path written like a vesk path is no system path either:
// every command says that its name is not mounted, in the library's words, and
// how to mount it.
TEST_F(VeskTool, AForgottenMountIsNamed) {
  temp_.WriteFile("src.txt", "x");
  const std::vector<std::vector<std::string>> calls = {
      {"cat", "app:levels/1.txt"}, {"cp", "app:levels/1.txt", "x.txt"},
      {"ls", "app:levels"},        {"tree", "app:"},
      {"resolve", "app:x"},        {"stat", "app:levels"},
      {"put", "app:new.txt"},      {"cp", "src.txt", "app:new.txt"},
      {"mkdir", "app:new"},
  };
  for (const auto& args : calls) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const ToolResult result = vesk_.Run(args, "data");
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.out, "");
    const std::string first = FirstLine(result.err);
    const std::string ending = "'app:' is not mounted";
    ASSERT_GE(first.size(), ending.size()) << result;
    EXPECT_EQ(first.substr(first.size() - ending.size()), ending) << result;
    EXPECT_NE(result.err.find("--mount app:=DIR"), std::string::npos) << result;
  }
  EXPECT_EQ(temp_.Listing(), "src.txt\n");
}

TEST_F(VeskTool, HelpGoesToStandardOutput) {
  const std::vector<std::vector<std::string>> calls = {{"--help"}, {"-h"}, {"cat", "--help"}};
  for (const auto& args : calls) {
    SCOPED_TRACE(args[0]);
    const ToolResult result = vesk_.Run(args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out.rfind("usage: vesk", 0), 0u) << result;
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(VeskTool, EveryCommandHasItsHelp) {
  for (const std::string command : {"cat", "put", "cp", "stat", "ls", "tree", "resolve", "mkdir"}) {
    SCOPED_TRACE(command);
    // Listed in the overview, with a page of its own that ends with the exit
    // codes, also when other arguments come with --help.
    const ToolResult overview = vesk_.Run({"--help"});
    EXPECT_NE(overview.out.find("\n  " + command + " "), std::string::npos) << overview;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{command, "--help"}, {command, "x", "--help"}}) {
      const ToolResult result = vesk_.Run(args);
      EXPECT_EQ(result.exitCode, 0) << result;
      EXPECT_EQ(result.out.rfind("usage: vesk " + command + " ", 0), 0u) << result;
      EXPECT_NE(result.out.find("Exit status: 0 done, 1 failed"), std::string::npos) << result;
      EXPECT_EQ(result.err, "");
    }
  }
  EXPECT_EQ(temp_.Listing(), "");
}

TEST_F(VeskTool, VersionIsTheHeaderVersion) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"--version", "cat", "x"}}) {
    const ToolResult result = vesk_.Run(args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, "vesk " VESKFS_VERSION_STRING "\n");
    EXPECT_EQ(result.err, "");
  }
  // The text is made of the three numbers, not of their names.
  EXPECT_EQ(VESKFS_VERSION_STRING, std::to_string(VESKFS_VERSION_MAJOR) + "." +
                                       std::to_string(VESKFS_VERSION_MINOR) + "." +
                                       std::to_string(VESKFS_VERSION_PATCH));
}

TEST_F(VeskTool, BadUsageExitsTwo) {
  const struct {
    std::vector<std::string> args;
    const char* message;  // part of what stderr must say
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"--frobnicate", "cat", "x"}, "unknown option '--frobnicate'"},
      {{"cat"}, "cat takes at least one path"},
      {{"put"}, "put takes one path"},
      {{"stat", "a", "b"}, "stat takes one path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 2) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result;
  }
  EXPECT_EQ(temp_.Listing(), "");
}

}  // namespace
}  // namespace veskfs::test
