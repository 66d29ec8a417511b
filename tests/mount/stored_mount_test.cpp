// The flat archive formats as mounts: veskFSMount picks each by its bytes,
// whatever the file is called, reads it through stubs, veskFSStat and
// veskFSCreateEnum, and refuses a damaged one with the reason a damaged zip
// gives; a case-insensitive mount finds a DOS name in any case.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mount/mount_fixture.h"
#include "support/stored_writer.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

class StoredMount : public MountTest {};

TEST_F(StoredMount, EachFormatMountsByItsBytesUnderAnyName) {
  for (const StoredFormat& format : kStoredFormats) {
    SCOPED_TRACE(format.name);
    // Named as another format's archive: the bytes decide.
    const std::string file = std::string("sample_") + format.name + ".zip";
    temp_.WriteFile(file, ReadSample(VESKFS_STORED_FIXTURE_DIR, format));
    ASSERT_TRUE(MountWith("arc:", temp_ / file, 0));
    std::map<std::string, std::string> files;
    for (const StoredMember& m : SampleMembers(format)) files[m.name] = m.data;
    for (const auto& [name, data] : files) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadThroughStub("arc:" + name), data);
      veskfsInfo info{-1, -1, -1, -1};
      ASSERT_EQ(veskFSStat(("arc:" + name).c_str(), &info), 1);
      EXPECT_EQ(info.type, VESKFS_TYPE_FILE);
      EXPECT_EQ(info.size, static_cast<int64_t>(data.size()));
      EXPECT_EQ(info.flags & VESKFS_INFO_READ_ONLY, VESKFS_INFO_READ_ONLY);
    }
    bool opened = false;
    const std::vector<Listed> top = ListVeskPath("arc:", &opened);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(top.empty());
    EXPECT_EQ(OpenStub("arc:" + files.begin()->first, 1), nullptr);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
    veskFSUnmountPath("arc:");
  }
}

TEST_F(StoredMount, ADamagedArchiveIsRefusedWithAnIoError) {
  const struct {
    const char* what;
    std::string bytes;
    int32_t error;
  } cases[] = {
      {"a PAK whose table lies past its end", std::string("PACK\xF0\xFF\xFF\x7F\x40\0\0\0", 12),
       VESKFS_ERR_IO},
      {"a WAD that counts more lumps than it holds",
       std::string("PWAD\xFF\xFF\xFF\x0F\x0C\0\0\0", 12), VESKFS_ERR_IO},
      {"a HOG cut in a record", std::string("DHFREADME", 9), VESKFS_ERR_IO},
      {"a file of no format", "DHX not an archive", VESKFS_ERR_NOT_A_DIRECTORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp_.WriteFile("bad.dat", c.bytes);
    veskfsClearError();
    EXPECT_FALSE(MountWith("bad:", temp_ / "bad.dat", 0));
    EXPECT_EQ(veskfsLastError(), c.error);
    EXPECT_FALSE(Stored("bad:"));
  }
}

// DOS names are upper case; a host that asks in lower case finds them through
// a case-insensitive mount.
TEST_F(StoredMount, ACaseInsensitiveMountFindsADosName) {
  temp_.WriteFile("game.grp", MakeGrp({{"TILES000.ART", "tiles"}, {"GAME.CON", "con"}}));
  ASSERT_TRUE(MountWith("duke:", temp_ / "game.grp", VESKFS_MOUNT_CASE_INSENSITIVE));
  EXPECT_EQ(ReadThroughStub("duke:tiles000.art"), "tiles");
  EXPECT_EQ(ReadThroughStub("duke:Game.Con"), "con");
}

}  // namespace
}  // namespace veskfs::test
