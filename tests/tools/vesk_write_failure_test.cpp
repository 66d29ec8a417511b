// put and cp when the data does not reach the file: exit status 1 and the
// system's reason, and nothing left behind by a command that failed before it
// wrote anything. Every command's standard output when it cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/small_file_system.h"
#include "support/temp_dir.h"
#include "tools/tool_runner.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// The library's sentence, which every message about a failed call ends with.
const std::string kNoSpace = veskfsErrorText(VESKFS_ERR_NO_SPACE);

class VeskWriteFailure : public ::testing::Test {
 protected:
  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

void ExpectFailureNaming(const ToolResult& result, const std::string& path,
                         const std::string& reason) {
  EXPECT_EQ(result.exitCode, 1) << result;
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("'" + path + "'"), std::string::npos) << result;
  EXPECT_NE(result.err.find(reason), std::string::npos) << result;
}

// The bytes fit the buffer of the stream; only the close finds the device full.
TEST_F(VeskWriteFailure, PutAndCopyToAFullDevice) {
  const std::string dir = FullDeviceDirectory();
  if (dir.empty()) GTEST_SKIP() << "no device that is always full (/dev/full) here";
  const std::string device = dir + "/full";
  temp_.WriteFile("hello.txt", "hello\n");
  ExpectFailureNaming(vesk_.Run({"put", device}, "hello\n"), device, kNoSpace);
  ExpectFailureNaming(vesk_.Run({"cp", temp_ / "hello.txt", device}), device, kNoSpace);
}

// 16 KiB of room, 100 KiB to write: put and cp fail with the reason, whether
// the last write or only the close meets the full disk.
TEST_F(VeskWriteFailure, PutAndCopyOntoAFileSystemThatFillsUp) {
  const SmallFileSystem small(temp_, "16k");
  if (!small.mounted()) GTEST_SKIP() << small.why();
  const std::string big(100 * 1024, 'b');
  temp_.WriteFile("big.bin", big);
  for (const size_t size : {size_t{20000}, big.size()}) {
    SCOPED_TRACE(size);
    const std::string target = small.path() + "/put.bin";
    ExpectFailureNaming(vesk_.Run({"put", target}, big.substr(0, size)), target, kNoSpace);
    const ToolResult removed = vesk_.Run({"put", target}, "");  // frees the room again
    EXPECT_EQ(removed.exitCode, 0) << removed;
  }
  const std::string copy = small.path() + "/copy.bin";
  ExpectFailureNaming(vesk_.Run({"cp", temp_ / "big.bin", copy}), copy, kNoSpace);
}

// A name the system refuses (longer than any file system takes), below
// directories that do not exist yet: the open fails after the directories were
// made, and they are taken away again.
TEST_F(VeskWriteFailure, FailedOpenLeavesNoDirectoriesBehind) {
  temp_.WriteFile("source.txt", "data");
  const std::string before = temp_.Listing();
  const std::string name(300, 'n');
  for (const std::string& target :
       {temp_ / "new/deeper/" + name, std::string("rel/deeper/") + name}) {
    SCOPED_TRACE(target.substr(0, 40));
    const ToolResult put = vesk_.Run({"put", target}, "data");
    EXPECT_EQ(put.exitCode, 1) << put;
    EXPECT_EQ(temp_.Listing(), before);
    const ToolResult cp = vesk_.Run({"cp", temp_ / "source.txt", target});
    EXPECT_EQ(cp.exitCode, 1) << cp;
    EXPECT_EQ(temp_.Listing(), before);
  }
  // An ancestor that was there before stays.
  temp_.MakeDir("kept");
  const ToolResult put = vesk_.Run({"put", temp_ / "kept/new/" + name}, "data");
  EXPECT_EQ(put.exitCode, 1) << put;
  EXPECT_TRUE(temp_.IsDir("kept"));
  EXPECT_FALSE(temp_.Exists("kept/new"));
}

// A source that cannot be read leaves the destination as it was: it is not
// emptied before the first block has been read.
TEST_F(VeskWriteFailure, UnreadableSourceLeavesTheDestination) {
#ifdef _WIN32
  GTEST_SKIP() << "the unreadable source is a Linux file";
#else
  temp_.WriteFile("dest.txt", "keep me");
  // It opens, and its first bytes (memory no process maps at address 0) fail to
  // read with an I/O error, not an end of file.
  const ToolResult result = vesk_.Run({"cp", "/proc/self/mem", temp_ / "dest.txt"});
  EXPECT_EQ(result.exitCode, 1) << result;
  EXPECT_EQ(temp_.ReadFile("dest.txt"), "keep me");
#endif
}

// Output that cannot be written is a failure: exit 1 and one line with the
// reason, for every command that writes to standard output, however little.
TEST_F(VeskWriteFailure, LostOutputFailsWithTheReason) {
  if (FullDeviceDirectory().empty()) GTEST_SKIP() << "no device that is always full here";
  temp_.WriteFile("game/levels/1.txt", "one\n");
  const std::string mount = "app:=" + temp_ / "game";
  const std::vector<std::vector<std::string>> commands = {
      {"cat", "game/levels/1.txt"},
      {"ls", "game/levels"},
      {"ls", "-l", "game"},
      {"tree", "game"},
      {"stat", "game/levels/1.txt"},
      {"--mount", mount, "resolve", "app:levels/1.txt"},
      {"--mount", mount, "mounts"},
      {"--mount", mount, "tree", "app:"},
      {"--help"},
      {"cat", "--help"},
      {"help", "ls"},
      {"--version"},
  };
  const std::string expected = std::string("vesk: write error: ") + std::strerror(ENOSPC);
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.back());
    const ToolResult result = vesk_.Run(command, "", ToolOutput::kFullDevice);
    EXPECT_EQ(result.exitCode, 1) << result;
    // One line (ending "\r\n" on Windows, where standard error is text).
    EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result;
  }
}

// vesk cat big | head: the reader has gone away, and the tool ends quietly
// with status 1, on Windows as on Linux (no signal ends it there).
TEST_F(VeskWriteFailure, ClosedPipeEndsQuietly) {
  temp_.WriteFile("big.bin", std::string(1024 * 1024, 'b'));
  // More than a pipe holds (64 KiB on Linux), so that the tool meets the closed
  // end whatever the timing.
  for (int k = 0; k < 2000; ++k)
    temp_.WriteFile("many/" + std::string(60, 'n') + std::to_string(k), "");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"cat", "big.bin"}, {"ls", "many"}, {"tree", "."}}) {
    SCOPED_TRACE(command.back());
    const ToolResult result = vesk_.Run(command, "", ToolOutput::kClosedPipe);
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.err, "") << result;
  }
}

}  // namespace
}  // namespace veskfs::test
