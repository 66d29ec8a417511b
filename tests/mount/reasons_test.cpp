// The last error as the mount functions and listings leave it: a call that
// succeeds after tries that failed leaves it as it was, a directory below a
// file is "not a directory" for every call that opens one, a listing by vesk
// path gives the reasons a listing by system path gives, and a mount path
// names its directory as it is written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "mount/mount_fixture.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

constexpr uint32_t kAppend = VESKFS_MOUNT_APPEND;
// A reason none of the calls below gives.
constexpr ErrorCode kSentinel = ErrorCode::kTooManyOpenFiles;

class Reasons : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("mod/levels/1.txt", "mod 1");
    temp_.WriteFile("base/levels/2.txt", "base 2");
    temp_.WriteFile("base/only/in-base.txt", "base");
    temp_.WriteFile("nocase/Levels/One.txt", "one");
    temp_.WriteFile("a.zip", MakeZip({{"levels/1.txt", "zipped"}}));
    temp_.WriteFile("a.txt", "a file");
    temp_.MakeDir("ro3");
    temp_.WriteFile("ro3/x.txt", "in ro3");
    temp_.MakeDir("save");
    ASSERT_TRUE(MountWith("app:", temp_ / "mod", 0));
    ASSERT_TRUE(MountWith("app:", temp_ / "base", kAppend));
    ASSERT_TRUE(MountWith("ci:", temp_ / "nocase", VESKFS_MOUNT_CASE_INSENSITIVE));
    ASSERT_TRUE(MountWith("save:", temp_ / "save", 0));
    ASSERT_TRUE(MountWith("top:", temp_.path(), 0));
  }

  // A stub opened, true when it was (and closed again).
  static bool Stub(const std::string& veskPath, int32_t mode) {
    return OpenStub(veskPath, mode) != nullptr;
  }
  static bool FileIn(veskfsDirHandle* dir, const char* path, int32_t mode) {
    veskfsFileHandle* file = veskfsCreateFileIndir(dir, path, mode);
    if (file == nullptr) return false;
    veskfsCloseFile(file);
    return true;
  }
};

// Each call succeeds only after a try that fails: the last error stays the
// one the host had.
TEST_F(Reasons, ASuccessAfterFailedTriesLeavesTheLastErrorAsItWas) {
  veskfsDirHandle* top = veskfsOpenDir(temp_.path().c_str());
  ASSERT_NE(top, nullptr);
  const struct {
    const char* what;
    std::function<bool()> call;
  } cases[] = {
      {"open, mode 1, a directory made", [&] { return FileIn(top, "made1/sub/f.txt", 1); }},
      {"open, mode 2, a directory made", [&] { return FileIn(top, "made2/sub/f.txt", 2); }},
      {"open, mode 4, a directory made", [&] { return FileIn(top, "made4/sub/f.txt", 4); }},
      {"open, mode 5, a directory made", [&] { return FileIn(top, "made5/sub/f.txt", 5); }},
      {"stub, mode 1, a directory made", [] { return Stub("save:m1/sub/f.txt", 1); }},
      {"stub, mode 2, a directory made", [] { return Stub("save:m2/sub/f.txt", 2); }},
      {"stub, mode 4, a directory made", [] { return Stub("save:m4/sub/f.txt", 4); }},
      {"stub, mode 5, a directory made", [] { return Stub("save:m5/sub/f.txt", 5); }},
      {"stub, mode 0, the file in a later root", [] { return Stub("app:levels/2.txt", 0); }},
      {"stub, mode 0, a case lookup", [] { return Stub("ci:LEVELS/one.TXT", 0); }},
      {"stub, mode 1, a case lookup", [] { return Stub("ci:LEVELS/new.txt", 1); }},
      {"translation, a case lookup", [] { return !Translate("ci:levels/ONE.txt").empty(); }},
      {"stat, the entry in a later root",
       [] {
         veskfsInfo info;
         return veskFSStat("app:only/in-base.txt", &info) == 1 && info.type == VESKFS_TYPE_FILE;
       }},
      {"listing, the directory in a later root",
       [] {
         bool opened = false;
         return ListVeskPath("app:only/", &opened).size() == 1 && opened;
       }},
      {"mount of a zip archive", [&] { return MountWith("zip:", temp_ / "a.zip", 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetError(kSentinel);
    EXPECT_TRUE(c.call());
    EXPECT_EQ(LastError(), kSentinel) << "a success changed the last error";
  }
  EXPECT_EQ(ReadThroughStub("ci:Levels/new.txt"), "") << "the new file went elsewhere";
  veskfsCloseDir(top);
}

// "a.txt/x": a part of the path is a file. Every call that opens a directory
// says so, as opening a file there does, on every OS; a directory below a
// missing one stays missing.
TEST_F(Reasons, ADirectoryBelowAFileIsNotADirectory) {
  veskfsDirHandle* top = veskfsOpenDir(temp_.path().c_str());
  ASSERT_NE(top, nullptr);
  const auto enumIn = [top](const char* path) {
    veskfsEnumHandle* walk = veskfsCreateEnumIndir(top, path);
    if (walk != nullptr) veskfsCloseEnum(walk);
    return walk != nullptr;
  };
  const auto dir = [&](const std::string& path) {
    veskfsDirHandle* opened = veskfsOpenDir((temp_ / path).c_str());
    if (opened != nullptr) veskfsCloseDir(opened);
    return opened != nullptr;
  };
  const auto veskEnum = [](const std::string& path) {
    veskfsEnumHandle* walk = veskFSCreateEnum(path.c_str());
    if (walk != nullptr) veskfsCloseEnum(walk);
    return walk != nullptr;
  };
  const struct {
    const char* what;
    std::function<bool()> call;
    int32_t reason;
  } cases[] = {
      {"open a.txt/x in a directory handle", [&] { return FileIn(top, "a.txt/x", 0); },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"veskfsOpenDir a.txt/x", [&] { return dir("a.txt/x"); }, VESKFS_ERR_NOT_A_DIRECTORY},
      {"veskfsOpenDir a.txt/x/", [&] { return dir("a.txt/x/"); }, VESKFS_ERR_NOT_A_DIRECTORY},
      {"veskfsOpenDir a.txt/x/y", [&] { return dir("a.txt/x/y"); }, VESKFS_ERR_NOT_A_DIRECTORY},
      {"veskfsOpenDir a.txt/", [&] { return dir("a.txt/"); }, VESKFS_ERR_NOT_A_DIRECTORY},
      {"veskfsCreateEnumIndir a.txt/x/", [&] { return enumIn("a.txt/x/"); },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"veskFSCreateEnum top:a.txt/x/", [&] { return veskEnum("top:a.txt/x/"); },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"veskFSMount a.txt/x", [&] { return MountWith("m:", temp_ / "a.txt/x", 0); },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"veskFSMountPath a.txt/x",
       [&] {
         Mount("n:", temp_ / "a.txt/x");
         return Stored("n:");
       },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"veskfsOpenDir missing/x", [&] { return dir("missing/x"); }, VESKFS_ERR_NOT_FOUND},
      {"veskfsCreateEnumIndir missing/x/", [&] { return enumIn("missing/x/"); },
       VESKFS_ERR_NOT_FOUND},
      {"veskFSMount missing/x", [&] { return MountWith("o:", temp_ / "missing/x", 0); },
       VESKFS_ERR_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    veskfsClearError();
    EXPECT_FALSE(c.call());
    EXPECT_EQ(veskfsLastError(), c.reason);
  }
  veskfsCloseDir(top);
}

// Outside an entry, or with nowhere to put the name, a listing by vesk path
// answers as one by system path does.
TEST_F(Reasons, AListingByVeskPathGivesTheReasonsOfOneBySystemPath) {
  const std::string systemPath = temp_ / "base/only/";
  const struct {
    const char* what;
    veskfsEnumHandle* walk;
  } listings[] = {
      {"by system path", veskfsCreateEnum(systemPath.c_str())},
      {"by vesk path", veskFSCreateEnum("app:only/")},
      {"by vesk path, one root", veskFSCreateEnum("save:")},
  };
  using NameCall = veskfsBool(VESKFS_CALL*)(veskfsEnumHandle*, char**);
  const struct {
    const char* what;
    NameCall call;
  } names[] = {{"veskfsGetName", veskfsGetName}, {"veskfsGetFullName", veskfsGetFullName}};
  for (const auto& listing : listings) {
    SCOPED_TRACE(listing.what);
    ASSERT_NE(listing.walk, nullptr);
    for (const auto& name : names) {
      SCOPED_TRACE(name.what);
      char* got = nullptr;
      veskfsClearError();
      EXPECT_EQ(name.call(listing.walk, &got), 0) << "before the first entry";
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_FOUND);
      veskfsReset(listing.walk);
      if (veskfsMoveNext(listing.walk)) {
        veskfsClearError();
        EXPECT_EQ(name.call(listing.walk, nullptr), 0) << "a NULL name";
        EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
        EXPECT_EQ(name.call(listing.walk, &got), 1);
        veskfsFreeName(got);
        got = nullptr;
      }
      while (veskfsMoveNext(listing.walk)) {
      }
      veskfsClearError();
      EXPECT_EQ(name.call(listing.walk, &got), 0) << "after the last entry";
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_FOUND);
      veskfsReset(listing.walk);
    }
    veskfsCloseEnum(listing.walk);
  }
}

// A directory part cut at ':' keeps its ':' ("DIR/ro3:x.txt" is x.txt in
// DIR/ro3). The classic veskFSMountPath takes its path as such a part, as
// veskfsOpenDir does, and mounts DIR/ro3 (its translation starts with the text
// as given, as it always has); veskFSMount takes the path as it is written, and
// "DIR/ro3:" names no directory.
TEST_F(Reasons, AMountPathEndingInAColonNamesWhatItMounts) {
  const std::string colon = temp_ / "ro3:";
  Mount("classic:", colon);
  EXPECT_EQ(ReadThroughStub("classic:x.txt"), "in ro3");
  EXPECT_EQ(Translate("classic:x.txt"), temp_ / "ro3:/x.txt");

  veskfsClearError();
  EXPECT_FALSE(MountWith("flags:", colon, 0));
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_FOUND);
  EXPECT_FALSE(Stored("flags:"));

  veskfsDirHandle* dir = veskfsOpenDir(colon.c_str());
  EXPECT_NE(dir, nullptr) << "a directory part keeps its ':'";
  veskfsCloseDir(dir);
}

TEST_F(Reasons, ADirectoryNamedWithAColonMountsAsWritten) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names hold no ':'";
#else
  temp_.WriteFile("odd:/x.txt", "in odd:");
  ASSERT_TRUE(MountWith("odd:", temp_ / "odd:", 0));
  EXPECT_EQ(ReadThroughStub("odd:x.txt"), "in odd:");
  EXPECT_EQ(Translate("odd:x.txt"), temp_ / "odd:/x.txt");
#endif
}

}  // namespace
}  // namespace veskfs::test
