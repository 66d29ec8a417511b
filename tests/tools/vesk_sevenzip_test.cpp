// vesk on 7z archives that 7zz made at build time (the 7z backend's
// fixtures): --mount app:=data.7z, then ls, tree, stat and cat read the
// archive as a directory; a filtered file and an archive with an encrypted
// header fail naming the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_runner.h"

namespace veskfs::test {
namespace {

// Mounts 7z archives with the vesk tool and checks that they list and read like directories, or
// fail with a reason. SetUp copies the fixtures into the temporary directory, and Mounted puts the
// mount of one of them before a command. One test covers an archive that can be read, the other
// two that cannot be read in full and fail at different stages.
class VeskSevenZip : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"lzma2.7z", "bcj.7z", "encrypted-header.7z"})
      temp_.WriteFile(name, Fixture(name));
  }

  static std::string Fixture(const std::string& name) {
    // Binary mode keeps the bytes as they are; text mode on Windows would change line ends and
    // damage the archive. A file that cannot be opened gives an empty string here, so the trouble
    // shows only when the tool mounts it.
    std::ifstream in(U8(std::string(VESKFS_SEVENZIP_FIXTURE_DIR) + "/" + name), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  std::vector<std::string> Mounted(const char* archive, std::vector<std::string> args) const {
    // The option has to stand before the command word, so it is inserted at the front of the
    // copied list.
    args.insert(args.begin(), {"--mount", "app:=" + temp_ / archive});
    return args;
  }

  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

TEST_F(VeskSevenZip, ListsAndReadsA7zArchive) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"ls", "app:"}, "data/\nempty-dir/\nempty.txt\nnames/\nreadme.txt\n"},
      {{"tree", "app:data"},
       "app:data\n  big.txt\n  deep/\n    nested/\n      leaf.txt\n  raw.bin\n"},
      {{"cat", "app:readme.txt"}, "An archive made by 7zz.\n"},
      {{"cat", "app:empty.txt"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolResult result = vesk_.Run(Mounted("lzma2.7z", c.args));
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  const ToolResult stat = vesk_.Run(Mounted("lzma2.7z", {"stat", "app:data/raw.bin"}));
  EXPECT_EQ(stat.exitCode, 0) << stat;
  // The size, 3000, is that of the unpacked file, and the entry is reported read-only.
  EXPECT_EQ(stat.out.rfind("file 3000 ", 0), 0u) << stat;
  EXPECT_NE(stat.out.find("read-only"), std::string::npos) << stat;
  const ToolResult big = vesk_.Run(Mounted("lzma2.7z", {"cat", "app:data/big.txt"}));
  EXPECT_EQ(big.exitCode, 0) << big;
  // 3145728 is 3 * 1024 * 1024: a file of 3 MiB must come out whole. Only its length is compared.
  EXPECT_EQ(big.out.size(), 3145728u);
}

TEST_F(VeskSevenZip, WhatIsNotReadFailsNamingTheReason) {
  const ToolResult filtered = vesk_.Run(Mounted("bcj.7z", {"cat", "app:readme.txt"}));
  EXPECT_EQ(filtered.exitCode, 1) << filtered;
  EXPECT_NE(filtered.err.find("'app:readme.txt'"), std::string::npos) << filtered;
  EXPECT_NE(filtered.err.find("not supported"), std::string::npos) << filtered;
  // The same archive still mounts and lists, so the failure above belongs to reading the file's
  // data, not to the mount.
  const ToolResult listed = vesk_.Run(Mounted("bcj.7z", {"ls", "app:"}));
  EXPECT_EQ(listed.exitCode, 0) << listed;
  // With an encrypted header the mount itself fails, so even ls gets no listing.
  const ToolResult encrypted = vesk_.Run(Mounted("encrypted-header.7z", {"ls", "app:"}));
  EXPECT_EQ(encrypted.exitCode, 1) << encrypted;
  EXPECT_NE(encrypted.err.find("cannot mount"), std::string::npos) << encrypted;
  EXPECT_NE(encrypted.err.find("not supported"), std::string::npos) << encrypted;
}

}  // namespace
}  // namespace veskfs::test
