// vesk on an ISO 9660 image (made by genisoimage at build time): mounted by
// its content whatever its name, it lists, reads, copies and tells what it
// holds, under the Joliet names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

TEST(VeskIso, AnImageListsAndReads) {
  TempDir temp;
  // Binary mode keeps the image's bytes as they are; text mode on Windows would change line ends
  // and stop at a Ctrl-Z.
  std::ifstream in(U8(std::string(VESKFS_ISO_FIXTURE_DIR) + "/joliet.iso"), std::ios::binary);
  std::ostringstream image;
  image << in.rdbuf();
  temp.WriteFile("disc.bin", image.str());
  const VeskRunner vesk(temp.path());
  const std::vector<std::string> mount = {"--mount", "cd:=" + temp / "disc.bin"};
  std::string longName;
  // 22 times "long" and ".txt" make 92 characters, more than the 64 that Joliet by itself allows a
  // name.
  for (int i = 0; i < 22; ++i) longName += "long";
  longName += ".txt";
  // The listing is in byte order: capitals before small letters, and the name that starts with a
  // non-ASCII letter last. k.txt lies below ten directories, deeper than the eight levels of plain
  // ISO 9660.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"ls", "cd:"},
       "MixedCase.Txt\nNOEXT\na/\nbig/\ndata/\nempty.txt\nemptydir/\n" + longName +
           u8"\npart.bin\npart.bio\nreadme.txt\n\u00fcn\u00ef.txt\n"},
      {{"tree", "cd:data"}, "cd:data\n  deep/\n    nested/\n      leaf.txt\n  raw.bin\n"},
      {{"cat", "cd:NOEXT"}, "a name without an extension\n"},
      {{"cat", u8"cd:\u00fcn\u00ef.txt"}, "non-ASCII name\n"},
      {{"cat", "cd:a/b/c/d/e/f/g/h/i/j/k.txt"}, "eleven deep\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // A fresh copy each round, so that no earlier command stays in the list.
    std::vector<std::string> args = mount;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolResult result = vesk.Run(args);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  std::vector<std::string> stat = mount;
  stat.insert(stat.end(), {"stat", "cd:readme.txt"});
  const ToolResult told = vesk.Run(stat);
  EXPECT_EQ(told.exitCode, 0) << told;
  // rfind from position 0 can match only at the start, and the space after 30 keeps 300 from
  // passing.
  EXPECT_EQ(told.out.rfind("file 30 ", 0), 0u) << told;
  EXPECT_NE(told.out.find("read-only"), std::string::npos) << told;
  std::vector<std::string> copy = mount;
  copy.insert(copy.end(), {"cp", "cd:data/deep/nested/leaf.txt", temp / "out/leaf.txt"});
  EXPECT_EQ(vesk.Run(copy).exitCode, 0);
  std::string leaf;
  // 40 lines of 17 bytes make 680, less than a 2048-byte sector of the image, so padding copied
  // along with the file would show.
  for (int i = 0; i < 40; ++i) leaf += "nested leaf text\n";
  EXPECT_EQ(temp.ReadFile("out/leaf.txt"), leaf);
}

}  // namespace
}  // namespace veskfs::test
