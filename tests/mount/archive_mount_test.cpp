// Zip archives as mounts: veskFSMount on a file that is an archive, read
// through stubs, veskFSStat and veskFSCreateEnum; what is not an archive; an
// archive as one root of a layered name; a stub that outlives its mount.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error.h"
#include "mount/mount_fixture.h"
#include "os/os.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

constexpr uint32_t kAppend = VESKFS_MOUNT_APPEND;

std::string BaseArchive() {
  ZipMember secret("secret.txt", "hidden");
  secret.flags = 1;  // encrypted
  ZipMember unicode(u8"names/\u00fcn\u00ef.txt", "unicode");
  unicode.flags = 0x0800;
  return MakeZip({{"levels/1.txt", "base 1", true},
                  {"levels/2.txt", "base 2"},
                  {"readme.txt", "base readme", true},
                  {"empty.txt", ""},
                  unicode,
                  secret});
}

class ArchiveMount : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("base.zip", BaseArchive());
    zip_ = temp_ / "base.zip";
  }

  veskfsInfo Stat(const std::string& veskPath) {
    veskfsInfo info{-1, -1, -1, -1};
    EXPECT_EQ(veskFSStat(veskPath.c_str(), &info), 1) << veskPath;
    return info;
  }

  std::string zip_;
};

TEST_F(ArchiveMount, ReadsThroughStubsStatAndEnumeration) {
  ASSERT_TRUE(MountWith("arc:", zip_, 0));
  const struct {
    const char* path;
    const char* content;
  } reads[] = {
      {"arc:levels/1.txt", "base 1"},
      {"arc:levels\\2.txt", "base 2"},
      {"arc:readme.txt", "base readme"},
      {"arc:empty.txt", ""},
      {u8"arc:names/\u00fcn\u00ef.txt", "unicode"},
      {"arc:missing.txt", "(none)"},
      {"arc:levels", "(none)"},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(ReadThroughStub(r.path), r.content);
  }

  // A translation names the archive and the path inside it: a name for a
  // message, not one the system opens.
  EXPECT_EQ(Translate("arc:levels/1.txt"), zip_ + "/levels/1.txt");

  const veskfsInfo file = Stat("arc:levels/2.txt");
  EXPECT_EQ(file.type, VESKFS_TYPE_FILE);
  EXPECT_EQ(file.size, 6);
  EXPECT_EQ(file.flags & VESKFS_INFO_READ_ONLY, VESKFS_INFO_READ_ONLY);
  EXPECT_EQ(Stat("arc:levels").type, VESKFS_TYPE_DIRECTORY);
  EXPECT_EQ(Stat("arc:").type, VESKFS_TYPE_DIRECTORY);
  EXPECT_EQ(Stat("arc:levels/9.txt").type, VESKFS_TYPE_MISSING);

  bool opened = false;
  std::vector<Listed> top = ListVeskPath("arc:", &opened);
  ASSERT_TRUE(opened);
  std::sort(top.begin(), top.end());
  const std::vector<Listed> expected{{"arc:empty.txt", false},
                                     {"arc:levels/", true},
                                     {"arc:names/", true},
                                     {"arc:readme.txt", false},
                                     {"arc:secret.txt", false}};
  EXPECT_EQ(top, expected);
  std::vector<Listed> levels = ListVeskPath("arc:levels/", &opened);
  ASSERT_TRUE(opened);
  const std::vector<Listed> expectedLevels{{"arc:levels/1.txt", false},
                                           {"arc:levels/2.txt", false}};
  EXPECT_EQ(levels, expectedLevels);
  EXPECT_TRUE(ListVeskPath("arc:readme.txt/", &opened).empty());
  EXPECT_FALSE(opened);
}

TEST_F(ArchiveMount, WritingAndEncryptedEntriesOpenNothing) {
  ASSERT_TRUE(MountWith("arc:", zip_, 0));
  for (int32_t mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    veskfsClearError();
    EXPECT_EQ(OpenStub("arc:levels/1.txt", mode), nullptr);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
    EXPECT_EQ(OpenStub("arc:new.txt", mode), nullptr);
  }
  veskfsClearError();
  EXPECT_EQ(OpenStub("arc:secret.txt", 0), nullptr);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_SUPPORTED);
  EXPECT_EQ(ReadThroughStub("arc:levels/1.txt"), "base 1");
  // The archive is a read-only root: a directory "in" it is refused as one.
  for (const std::string& path : {zip_ + "/levels", zip_ + "/new/", temp_ / "./base.zip/x"}) {
    SCOPED_TRACE(path);
    veskfsClearError();
    EXPECT_EQ(veskFSCreateDirectory(path.c_str()), 0);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
  }
  EXPECT_EQ(temp_.ReadFile("base.zip"), BaseArchive()) << "the archive was changed";
}

// What a file must be to mount, and veskFSMountPath, which mounts directories
// only.
TEST_F(ArchiveMount, WhatIsNoArchiveIsNotMounted) {
  std::string damaged = BaseArchive();
  damaged[damaged.find("PK\x01\x02") + 1] = 'X';
  std::string split = BaseArchive();
  split[split.size() - 22 + 4] = 1;  // the end record's disk number
  temp_.WriteFile("text.zip", "not an archive at all");
  temp_.WriteFile("damaged.zip", damaged);
  temp_.WriteFile("split.zip", split);
  const struct {
    const char* file;
    int32_t error;
  } cases[] = {
      {"text.zip", VESKFS_ERR_NOT_A_DIRECTORY},
      {"damaged.zip", VESKFS_ERR_IO},
      {"split.zip", VESKFS_ERR_NOT_SUPPORTED},
      {"missing.zip", VESKFS_ERR_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    veskfsClearError();
    EXPECT_FALSE(MountWith("bad:", temp_ / c.file, 0));
    EXPECT_EQ(veskfsLastError(), c.error);
    EXPECT_FALSE(Stored("bad:"));
  }
  veskfsClearError();
  Mount("classic:", zip_);
  EXPECT_FALSE(Stored("classic:")) << "veskFSMountPath stores nothing for a file";
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_A_DIRECTORY);
}

// An archive the system will not open: the mount fails with the system's
// reason (here a refusal the platform table reports), not a guess.
TEST_F(ArchiveMount, AnArchiveThatCannotBeOpenedFailsWithTheSystemsReason) {
  platform::Syscalls& os = platform::Calls();
  os.openFile = [](const platform::PathUnit*, const platform::OpenRequest&, platform::FileHandle*,
                   int64_t*) { return ErrorCode::kPermissionDenied; };
  veskfsClearError();
  const bool mounted = MountWith("locked:", zip_, 0);
  const int32_t error = veskfsLastError();
  os = platform::DefaultCalls();
  EXPECT_FALSE(mounted);
  EXPECT_EQ(error, VESKFS_ERR_PERMISSION_DENIED);
  EXPECT_TRUE(MountWith("open:", zip_, 0)) << "the same archive, opened";
}

// A mod directory over a base archive: the mod overrides the file it shares
// and adds its own, the listing is the union, and writes land in the mod.
TEST_F(ArchiveMount, AModDirectoryOverAnArchive) {
  temp_.WriteFile("mod/levels/1.txt", "mod 1");
  temp_.WriteFile("mod/levels/3.txt", "mod 3");
  ASSERT_TRUE(MountWith("game:", temp_ / "mod", 0));
  ASSERT_TRUE(MountWith("game:", zip_, kAppend));
  const struct {
    const char* path;
    const char* content;
  } reads[] = {
      {"game:levels/1.txt", "mod 1"},
      {"game:levels/2.txt", "base 2"},
      {"game:levels/3.txt", "mod 3"},
      {"game:readme.txt", "base readme"},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(ReadThroughStub(r.path), r.content);
  }
  bool opened = false;
  std::vector<Listed> levels = ListVeskPath("game:levels/", &opened);
  ASSERT_TRUE(opened);
  std::sort(levels.begin(), levels.end());
  const std::vector<Listed> expected{
      {"game:levels/1.txt", false}, {"game:levels/2.txt", false}, {"game:levels/3.txt", false}};
  EXPECT_EQ(levels, expected);
  EXPECT_EQ(Stat("game:levels/2.txt").flags & VESKFS_INFO_READ_ONLY, VESKFS_INFO_READ_ONLY);
  {
    StubPtr stub = OpenStub("game:levels/2.txt", 1);
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->write(stub->file, "mod 2", 5), 5u);
  }
  EXPECT_EQ(temp_.ReadFile("mod/levels/2.txt"), "mod 2");
  EXPECT_EQ(ReadThroughStub("game:levels/2.txt"), "mod 2") << "the mod comes first";
}

// With the archive first, writes pass over it to the directory after it.
TEST_F(ArchiveMount, WritesPassOverAnArchiveRoot) {
  temp_.MakeDir("save");
  ASSERT_TRUE(MountWith("game:", zip_, 0));
  ASSERT_TRUE(MountWith("game:", temp_ / "save", kAppend));
  {
    StubPtr stub = OpenStub("game:slot.sav", 1);
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->write(stub->file, "saved", 5), 5u);
  }
  EXPECT_EQ(temp_.ReadFile("save/slot.sav"), "saved");
  EXPECT_EQ(ReadThroughStub("game:slot.sav"), "saved");
  EXPECT_EQ(ReadThroughStub("game:readme.txt"), "base readme");
}

TEST_F(ArchiveMount, AStubStaysReadableAfterUnmount) {
  ASSERT_TRUE(MountWith("arc:", zip_, 0));
  StubPtr stub = OpenStub("arc:readme.txt", 0);
  ASSERT_NE(stub, nullptr);
  veskFSUnmountPath("arc:");
  EXPECT_FALSE(Stored("arc:"));
  char buffer[32];
  const uint32_t n = stub->read(stub->file, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), "base readme");
}

// Names in an archive differ by case on every OS: the flag looks them up
// without it everywhere alike.
TEST_F(ArchiveMount, CaseInsensitiveLooksUpArchiveNamesOnEveryOs) {
  ASSERT_TRUE(MountWith("exact:", zip_, 0));
  EXPECT_EQ(ReadThroughStub("exact:LEVELS/1.TXT"), "(none)");
  ASSERT_TRUE(MountWith("nocase:", zip_, VESKFS_MOUNT_CASE_INSENSITIVE));
  EXPECT_EQ(ReadThroughStub("nocase:LEVELS/1.TXT"), "base 1");
  EXPECT_EQ(ReadThroughStub("nocase:Readme.Txt"), "base readme");

  // Beyond ASCII, and names that fold alike: the byte-wise smallest, as in a
  // directory where names differ by case.
  ZipMember omega(u8"\u00c9t\u00e9/\u03a9mega.txt", "omega");
  omega.flags = 0x0800;  // a UTF-8 name
  temp_.WriteFile(
      "cases.zip",
      MakeZip({omega, {"readme.txt", "lower"}, {"ReadMe.txt", "mixed"}, {"README.txt", "upper"}}));
  ASSERT_TRUE(MountWith("folds:", temp_ / "cases.zip", VESKFS_MOUNT_CASE_INSENSITIVE));
  EXPECT_EQ(ReadThroughStub(u8"folds:\u00e9T\u00c9/\u03c9MEGA.TXT"), "omega");
  EXPECT_EQ(ReadThroughStub("folds:rEADME.TXT"), "upper");
  EXPECT_EQ(ReadThroughStub("folds:ReadMe.txt"), "mixed") << "an exact spelling is never folded";
}

// Simple case folding, not lower(upper(c)) of the C library: the Turkic I's
// fold to nothing but themselves, on every OS alike.
TEST_F(ArchiveMount, CaseInsensitiveFoldsByUnicodeSimpleFolding) {
  ZipMember dotted(u8"\u0130stanbul.txt", "dotted capital");
  dotted.flags = 0x0800;  // a UTF-8 name
  ZipMember sharp(u8"stra\u00dfe.txt", "sharp s");
  sharp.flags = 0x0800;
  temp_.WriteFile("turkic.zip", MakeZip({{"i.txt", "plain i"}, dotted, sharp}));
  ASSERT_TRUE(MountWith("fold:", temp_ / "turkic.zip", VESKFS_MOUNT_CASE_INSENSITIVE));
  const struct {
    const char* path;
    const char* content;
  } cases[] = {
      {"fold:I.TXT", "plain i"},
      {"fold:i.txt", "plain i"},
      {u8"fold:\u0130.txt", "(none)"},  // capital I with dot above
      {u8"fold:\u0131.txt", "(none)"},  // small dotless i
      {u8"fold:\u0131.TXT", "(none)"},
      {u8"fold:\u0130stanbul.txt", "dotted capital"},
      {"fold:istanbul.txt", "(none)"},
      {"fold:Istanbul.txt", "(none)"},
      {u8"fold:\u0131stanbul.txt", "(none)"},
      {u8"fold:STRA\u1e9eE.TXT", "sharp s"},  // capital sharp s folds to sharp s
      {"fold:strasse.txt", "(none)"},         // but not to "ss"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReadThroughStub(c.path), c.content);
  }
}

}  // namespace
}  // namespace veskfs::test
