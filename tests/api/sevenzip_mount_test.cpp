// 7z archives through the exports, as a host mounts them: veskFSMount picks
// the format by its signature (whatever the file is called), stubs read the
// files of a solid block in any order, a mod directory layers over the
// archive, and what cannot be mounted fails with the reason the reference
// gives. The archives are the ones 7zz made at build time for tests/fs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "veskfs.h"

namespace {

using veskfs::test::TempDir;

std::string Fixture(const std::string& name) {
  std::ifstream in(veskfs::test::U8(std::string(VESKFS_SEVENZIP_FIXTURE_DIR) + "/" + name),
                   std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string ReadStub(const std::string& path) {
  StreamStub* stub = veskFSCreateStub(path.c_str(), 0);
  EXPECT_NE(stub, nullptr) << path << ": " << veskfsLastError();
  if (stub == nullptr) return "";
  std::string content(static_cast<size_t>(veskFSStubSize(stub)), '\0');
  const uint32_t got =
      content.empty() ? 0
                      : stub->read(stub->file, &content[0], static_cast<uint32_t>(content.size()));
  EXPECT_EQ(got, content.size()) << path;
  veskFSDeleteStub(stub);
  return content;
}

class SevenZipMount : public ::testing::Test {
 protected:
  void TearDown() override { veskFSUnmountPath("app:"); }
  TempDir tmp_;
};

TEST_F(SevenZipMount, MountsByContentAndReadsInAnyOrder) {
  // Named as if it were something else: the signature decides.
  tmp_.WriteFile("data.pak", Fixture("lzma2.7z"));
  ASSERT_TRUE(veskFSMount("app:", (tmp_ / "data.pak").c_str(), 0)) << veskfsLastError();
  const char* files[] = {"readme.txt", "names/\xc3\xbcn\xc3\xaf.txt", "data/raw.bin",
                         "data/deep/nested/leaf.txt", "data/big.txt"};
  std::string expected[5];
  for (int i = 4; i >= 0; --i) expected[i] = ReadStub(std::string("app:") + files[i]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadStub(std::string("app:") + files[i]), expected[i]);
  EXPECT_EQ(expected[0], "An archive made by 7zz.\n");
  EXPECT_EQ(expected[2].size(), 3000u);
  EXPECT_EQ(expected[4].size(), 3145728u);
  veskfsInfo info;
  ASSERT_TRUE(veskFSStat("app:data/raw.bin", &info));
  EXPECT_EQ(info.type, VESKFS_TYPE_FILE);
  EXPECT_EQ(info.size, 3000);
  EXPECT_NE(info.modified, 0);
  ASSERT_TRUE(veskFSStat("app:empty-dir", &info));
  EXPECT_EQ(info.type, VESKFS_TYPE_DIRECTORY);
  EXPECT_EQ(veskFSCreateStub("app:new.txt", 1), nullptr);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
}

TEST_F(SevenZipMount, AModDirectoryLayersOverTheArchive) {
  tmp_.WriteFile("base.7z", Fixture("lzma.7z"));
  tmp_.WriteFile("mod/readme.txt", "modded\n");
  ASSERT_TRUE(veskFSMount("app:", (tmp_ / "mod").c_str(), 0));
  ASSERT_TRUE(veskFSMount("app:", (tmp_ / "base.7z").c_str(), VESKFS_MOUNT_APPEND));
  EXPECT_EQ(ReadStub("app:readme.txt"), "modded\n");
  EXPECT_EQ(ReadStub("app:data/deep/nested/leaf.txt").size(), 680u);
}

TEST_F(SevenZipMount, WhatCannotBeMountedSaysWhy) {
  const std::string good = Fixture("lzma2.7z");
  const struct {
    const char* name;
    std::string bytes;
    int32_t error;
  } cases[] = {
      {"encrypted-header.7z", Fixture("encrypted-header.7z"), VESKFS_ERR_NOT_SUPPORTED},
      {"cut.7z", good.substr(0, good.size() / 2), VESKFS_ERR_IO},
      {"signature-only.7z", good.substr(0, 10), VESKFS_ERR_IO},
      {"text.7z", "not an archive at all", VESKFS_ERR_NOT_A_DIRECTORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tmp_.WriteFile(c.name, c.bytes);
    veskfsClearError();
    EXPECT_FALSE(veskFSMount("app:", (tmp_ / c.name).c_str(), 0));
    EXPECT_EQ(veskfsLastError(), c.error);
  }
}

}  // namespace
