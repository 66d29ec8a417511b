// veskFSMount: what it refuses, names with several roots (reading, listing,
// translating and writing through them), read-only roots, veskFSGetMounts and
// unmounting a layered name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "mount/mount_fixture.h"
#include "os/os.h"
#include "os/os_path.h"
#include "support/replaced_call.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

constexpr uint32_t kAppend = VESKFS_MOUNT_APPEND;
constexpr uint32_t kReadOnly = VESKFS_MOUNT_READ_ONLY;

class MountFlags : public MountTest {};

TEST_F(MountFlags, RefusesBadArgumentsAndLeavesTheTableAlone) {
  temp_.MakeDir("d");
  temp_.WriteFile("file.txt", "x");
  const std::string d = temp_ / "d";
  const struct {
    const char* label;
    const char* name;
    std::string path;
    bool nullPath;
    uint32_t flags;
    int32_t error;
  } cases[] = {
      {"null name", nullptr, d, false, 0, VESKFS_ERR_BAD_ARGUMENT},
      {"empty name", "", d, false, 0, VESKFS_ERR_BAD_ARGUMENT},
      {"null path", "bad:", "", true, 0, VESKFS_ERR_BAD_ARGUMENT},
      {"empty path", "bad:", "", false, 0, VESKFS_ERR_BAD_ARGUMENT},
      {"name without ':'", "bad", d, false, 0, VESKFS_ERR_BAD_ARGUMENT},
      {"missing path", "bad:", temp_ / "missing", false, 0, VESKFS_ERR_NOT_FOUND},
      {"a file", "bad:", temp_ / "file.txt", false, 0, VESKFS_ERR_NOT_A_DIRECTORY},
      {"unknown flag", "bad:", d, false, 0x10u, VESKFS_ERR_BAD_ARGUMENT},
      {"unknown high flag", "bad:", d, false, 0x80000000u, VESKFS_ERR_BAD_ARGUMENT},
      {"known and unknown flags", "bad:", d, false, kReadOnly | 0x100u, VESKFS_ERR_BAD_ARGUMENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    veskfsClearError();
    EXPECT_EQ(veskFSMount(c.name, c.nullPath ? nullptr : c.path.c_str(), c.flags), 0);
    EXPECT_EQ(veskfsLastError(), c.error);
    EXPECT_TRUE(GetMountTable().empty());
  }
}

TEST_F(MountFlags, ATakenNameFailsWithoutAppendAndTheFirstStays) {
  temp_.MakeDir("first");
  temp_.MakeDir("second");
  Mount("app:", temp_ / "first");  // the classic way, silent
  veskfsClearError();
  EXPECT_FALSE(MountWith("app:", temp_ / "second", 0));
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_EXISTS);
  EXPECT_FALSE(MountWith("app:", temp_ / "second", kReadOnly));
  EXPECT_EQ(Translate("app:x"), temp_ / "first/x");

  EXPECT_TRUE(MountWith("new:", temp_ / "first", kAppend)) << "append to a new name mounts it";
  EXPECT_FALSE(MountWith("new:", temp_ / "second", 0));
  EXPECT_EQ(Translate("new:x"), temp_ / "first/x");

  // Names are normalised as for veskFSMountPath; the classic call still does
  // not add a root.
  EXPECT_TRUE(MountWith("a\\b:", temp_ / "first", 0));
  EXPECT_TRUE(Stored("a/b:"));
  Mount("new:", temp_ / "second");
  temp_.WriteFile("second/only.txt", "2");
  EXPECT_EQ(ReadThroughStub("new:only.txt"), "(none)");
}

// A base and a mod layered under one name: the mod was added first, so it
// overrides the one file it shares with the base and adds one of its own.
class Layered : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("mod/levels/1.txt", "mod 1");
    temp_.WriteFile("mod/levels/3.txt", "mod 3");
    temp_.WriteFile("mod/both", "a file in the mod");
    temp_.WriteFile("base/levels/1.txt", "base 1");
    temp_.WriteFile("base/levels/2.txt", "base 2");
    temp_.WriteFile("base/readme.txt", "base readme");
    temp_.WriteFile("base/both/inside.txt", "a directory in the base");
    ASSERT_TRUE(MountWith("app:", temp_ / "mod", 0));
    ASSERT_TRUE(MountWith("app:", temp_ / "base", kAppend));
  }
};

TEST_F(Layered, ReadsFromTheFirstRootThatHasTheFile) {
  const struct {
    const char* path;
    const char* content;
    const char* root;  // where the translation points
  } cases[] = {
      {"app:levels/1.txt", "mod 1", "mod"},    {"app:levels/2.txt", "base 2", "base"},
      {"app:levels/3.txt", "mod 3", "mod"},    {"app:readme.txt", "base readme", "base"},
      {"app:levels\\2.txt", "base 2", "base"}, {"app:both", "a file in the mod", "mod"},
      {"app:missing.txt", "(none)", "mod"},  // nowhere: the first writable root
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReadThroughStub(c.path), c.content);
    std::string rest = std::string(c.path).substr(4);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    EXPECT_EQ(Translate(c.path), temp_ / (std::string(c.root) + "/" + rest));
  }
}

TEST_F(Layered, ListsTheUnionOfTheRootsEachNameOnce) {
  const struct {
    const char* path;
    std::vector<Listed> expected;
  } cases[] = {
      {"app:levels/",
       {{"app:levels/1.txt", false}, {"app:levels/2.txt", false}, {"app:levels/3.txt", false}}},
      {"app:levels",
       {{"app:levels/1.txt", false}, {"app:levels/2.txt", false}, {"app:levels/3.txt", false}}},
      {"app:levels\\",
       {{"app:levels/1.txt", false}, {"app:levels/2.txt", false}, {"app:levels/3.txt", false}}},
      // "both" is a file in the first root: that kind wins over the base's
      // directory.
      {"app:", {{"app:both", false}, {"app:levels/", true}, {"app:readme.txt", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    bool opened = false;
    std::vector<Listed> listed = ListVeskPath(c.path, &opened);
    ASSERT_TRUE(opened);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.expected);
  }
  bool opened = true;
  const struct {
    const char* path;
    int32_t error;
  } missing[] = {
      {"app:nothing/", VESKFS_ERR_NOT_FOUND},
      {"app:readme.txt/", VESKFS_ERR_NOT_A_DIRECTORY},
      {"none:levels/", VESKFS_ERR_NOT_MOUNTED},
      {"app", VESKFS_ERR_NOT_FOUND},  // taken inside "app:", as "app:app"
  };
  for (const auto& c : missing) {
    SCOPED_TRACE(c.path);
    veskfsClearError();
    EXPECT_TRUE(ListVeskPath(c.path, &opened).empty());
    EXPECT_FALSE(opened);
    EXPECT_EQ(veskfsLastError(), c.error);
  }
}

// The names listed are vesk paths that a stub opens; a reset walks the same
// entries again, and the accessors answer nothing outside an entry.
TEST_F(Layered, ListedNamesOpenAndAResetWalksAgain) {
  veskfsEnumHandle* walk = veskFSCreateEnum("app:levels");
  ASSERT_NE(walk, nullptr);
  char* name = nullptr;
  EXPECT_EQ(veskfsGetName(walk, &name), 0);
  std::vector<std::string> first, second;
  for (std::vector<std::string>* pass : {&first, &second}) {
    while (veskfsMoveNext(walk)) {
      char* full = nullptr;
      ASSERT_EQ(veskfsGetFullName(walk, &full), 1);
      ASSERT_EQ(veskfsGetName(walk, &name), 1);
      EXPECT_EQ(std::string(full), "app:levels/" + std::string(name));
      EXPECT_NE(ReadThroughStub(full), "(none)") << full;
      pass->push_back(full);
      veskfsFreeName(full);
      veskfsFreeName(name);
    }
    EXPECT_EQ(veskfsMoveNext(walk), 0);
    EXPECT_EQ(veskfsIsDirectory(walk), 0);
    veskfsReset(walk);
  }
  veskfsCloseEnum(walk);
  EXPECT_EQ(first.size(), 3u);
  EXPECT_EQ(first, second);
}

// With a read-only base before a writable save directory, every write lands
// in the save directory and the base is never touched. Reading still looks in
// the base first, so a file the base has too reads as the base's.
TEST_F(Layered, WritesLandInTheFirstWritableRoot) {
  temp_.WriteFile("save/old.sav", "saved before");
  ASSERT_TRUE(MountWith("game:", temp_ / "base", kReadOnly));
  ASSERT_TRUE(MountWith("game:", temp_ / "save", kAppend));
  const std::string baseBefore = temp_.ReadFile("base/levels/1.txt");

  const struct {
    const char* path;
    int32_t mode;
    const char* savedAs;  // in save/
    const char* readBack;
  } cases[] = {
      {"game:slots/1.sav", 1, "slots/1.sav", "new"},
      {"game:levels/1.txt", 1, "levels/1.txt", "base 1"},
      {"game:appended.sav", 2, "appended.sav", "new"},
      {"game:old.sav", 3, "old.sav", "new"},
      {"game:deep/er/4.sav", 4, "deep/er/4.sav", "new"},
      {"game:five.sav", 5, "five.sav", "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    {
      StubPtr stub = OpenStub(c.path, c.mode);
      ASSERT_TRUE(stub);
      EXPECT_EQ(stub->write(stub->file, "new", 3), 3u);
    }
    EXPECT_EQ(temp_.ReadFile(std::string("save/") + c.savedAs).substr(0, 3), "new");
    EXPECT_EQ(ReadThroughStub(c.path).substr(0, 3), std::string(c.readBack).substr(0, 3));
  }
  EXPECT_EQ(temp_.ReadFile("base/levels/1.txt"), baseBefore);
  EXPECT_FALSE(temp_.Exists("base/slots"));
  // rb+ opens only what the writable root holds.
  EXPECT_FALSE(OpenStub("game:readme.txt", 3));
  // A path found nowhere translates into the writable root.
  EXPECT_EQ(Translate("game:slots/2.sav"), temp_ / "save/slots/2.sav");
  EXPECT_EQ(Translate("game:readme.txt"), temp_ / "base/readme.txt");
}

TEST_F(MountFlags, AReadOnlyRootRefusesEveryWritingMode) {
  temp_.WriteFile("ro/f.txt", "kept");
  ASSERT_TRUE(MountWith("ro:", temp_ / "ro", kReadOnly));
  const std::string before = temp_.Listing();
  for (const int32_t mode : {1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 6, 7, -4, -7}) {
    SCOPED_TRACE(mode);
    for (const char* path : {"ro:f.txt", "ro:new.txt", "ro:sub/new.txt"}) {
      SCOPED_TRACE(path);
      veskfsClearError();
      EXPECT_FALSE(OpenStub(path, mode));
      const bool opensAStream = mode >= 0 && (mode & 7) <= 5;
      EXPECT_EQ(veskfsLastError(),
                opensAStream ? VESKFS_ERR_READ_ONLY_FILE_SYSTEM : VESKFS_ERR_BAD_ARGUMENT);
    }
  }
  EXPECT_EQ(temp_.Listing(), before);
  EXPECT_EQ(temp_.ReadFile("ro/f.txt"), "kept");
  EXPECT_EQ(ReadThroughStub("ro:f.txt"), "kept");
}

// veskFSCreateDirectory takes system paths; one in or under a read-only root is
// refused, one beside it is made (read_only_root_test.cpp has the spellings).
TEST_F(MountFlags, CreateDirectoryRefusesPathsUnderAReadOnlyRoot) {
  temp_.MakeDir("ro");
  temp_.MakeDir("rw");
  ASSERT_TRUE(MountWith("ro:", temp_ / "ro", kReadOnly));
  ASSERT_TRUE(MountWith("rw:", temp_ / "rw", 0));
  constexpr int32_t kRefused = VESKFS_ERR_READ_ONLY_FILE_SYSTEM;
  const struct {
    std::string path;
    int32_t result;
    int32_t error;
  } cases[] = {
      {temp_ / "ro/new", 0, kRefused},
      {temp_ / "ro\\new", 0, kRefused},
      {temp_ / "ro/", 0, kRefused},
      {temp_ / "ro", 0, kRefused},
      {temp_ / "ro/missing/n", 0, kRefused},
      {temp_ / "rw/new", 1, VESKFS_ERR_NONE},
      {temp_ / "ro-beside", 1, VESKFS_ERR_NONE},  // shares the text, not the directory
      {temp_ / "rom", 1, VESKFS_ERR_NONE},
      {temp_ / "ro/../rw/n", 1, VESKFS_ERR_NONE},
      {temp_ / "missing/n", 0, VESKFS_ERR_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    veskfsClearError();
    EXPECT_EQ(veskFSCreateDirectory(c.path.c_str()), c.result);
    EXPECT_EQ(veskfsLastError(), c.error);
  }
  EXPECT_EQ(temp_.Listing(), "ro-beside/\nro/\nrom/\nrw/\nrw/n/\nrw/new/\n");
  veskFSUnmountPath("ro:");
  EXPECT_EQ(veskFSCreateDirectory((temp_ / "ro/new").c_str()), 1) << "once unmounted";
}

TEST_F(MountFlags, GetMountsListsTheNamesWithTheLengthProtocol) {
  char buffer[32];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  EXPECT_EQ(veskFSGetMounts(nullptr, 0), 0u);
  EXPECT_EQ(veskFSGetMounts(buffer, 4), 0u);
  EXPECT_EQ(std::string(buffer, 5), std::string(4, '\0') + "#");

  temp_.MakeDir("d");
  ASSERT_TRUE(MountWith("save:", temp_ / "d", 0));
  ASSERT_TRUE(MountWith("app:", temp_ / "d", 0));
  ASSERT_TRUE(MountWith("app:", temp_ / "d", kAppend));  // one name, two roots
  const std::string list = "app:\nsave:\n";
  const auto full = static_cast<uint32_t>(list.size());
  const struct {
    uint32_t length;
    bool nullDest;
    uint32_t returned;
    std::string written;
  } cases[] = {
      {0, true, full, ""},
      {0, false, full, ""},
      {5, true, 0, ""},
      {full, false, full, list},
      {3, false, full, "app"},
      {full + 1, false, full, list + '\0'},
      {full + 4, false, full, list + std::string(4, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(veskFSGetMounts(c.nullDest ? nullptr : buffer, c.length), c.returned);
    std::string expected = c.written;
    expected.resize(sizeof buffer, '#');
    EXPECT_EQ(std::string(buffer, sizeof buffer), expected);
  }
}

// A translation through a plain mount, asked again and again, follows every
// change of the mount at once: a root added, the name unmounted and mounted
// elsewhere.
TEST_F(MountFlags, TranslationsFollowEveryChangeOfTheMount) {
  temp_.WriteFile("a/only-a.txt", "a");
  temp_.WriteFile("b/only-b.txt", "b");
  ASSERT_TRUE(MountWith("app:", temp_ / "a", 0));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Translate("app:only-b.txt"), temp_ / "a/only-b.txt");
  ASSERT_TRUE(MountWith("app:", temp_ / "b", kAppend));
  EXPECT_EQ(Translate("app:only-b.txt"), temp_ / "b/only-b.txt");
  EXPECT_EQ(Translate("app:only-a.txt"), temp_ / "a/only-a.txt");
  veskFSUnmountPath("app:");
  EXPECT_EQ(Translate("app:only-b.txt"), "");
  ASSERT_TRUE(MountWith("app:", temp_ / "b", 0));
  EXPECT_EQ(Translate("app:only-a.txt"), temp_ / "b/only-a.txt");
  ASSERT_TRUE(MountWith("apps:", temp_ / "a", 0));  // a longer name beside it
  EXPECT_EQ(Translate("apps:x"), temp_ / "a/x");
  EXPECT_EQ(Translate("app:x"), temp_ / "b/x");
}

// Unmounting takes every root of the name; what was opened through it stays.
TEST_F(Layered, UnmountRemovesEveryRootAndOpenStubsStay) {
  StubPtr stub = OpenStub("app:levels/2.txt", 0);
  ASSERT_TRUE(stub);
  veskFSUnmountPath("app:");
  EXPECT_EQ(Translate("app:levels/2.txt"), "");
  EXPECT_EQ(ReadThroughStub("app:levels/2.txt"), "(none)");
  bool opened = true;
  ListVeskPath("app:levels/", &opened);
  EXPECT_FALSE(opened);
  char buffer[8];
  EXPECT_EQ(stub->read(stub->file, buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "base 2");

  // A new mount of the name starts with one root.
  ASSERT_TRUE(MountWith("app:", temp_ / "base", 0));
  EXPECT_EQ(ReadThroughStub("app:levels/3.txt"), "(none)");
  EXPECT_EQ(ReadThroughStub("app:levels/1.txt"), "base 1");
}

// A first root whose levels/ the process may not enter. The refusal comes
// from the OS table, so the test holds where permission bits refuse nothing
// (tests run as root, and under Wine).
std::string gClosedDirectory;  // UTF-8, '/' separators, ending in '/'

bool InClosed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path.compare(0, gClosedDirectory.size(), gClosedDirectory) == 0;
}
bool InClosed(const platform::PathUnit* path) {
  const OsString units(path);
  PathString text;
  OsToUtf8(units.data(), units.size(), text);
  return InClosed(std::string(text));
}
ErrorCode ClosedPathType(const platform::PathUnit* path, FileType* type) {
  if (!InClosed(path)) return platform::DefaultCalls().pathType(path, type);
  *type = FileType::kMissing;
  return ErrorCode::kPermissionDenied;
}
ErrorCode ClosedStatPath(const platform::PathUnit* path, FileInfo* info) {
  if (!InClosed(path)) return platform::DefaultCalls().statPath(path, info);
  return ErrorCode::kPermissionDenied;
}
ErrorCode ClosedOpenFile(const platform::PathUnit* path, const platform::OpenRequest& request,
                         platform::FileHandle* file, int64_t* size) {
  if (!InClosed(path)) return platform::DefaultCalls().openFile(path, request, file, size);
  return ErrorCode::kPermissionDenied;
}
platform::FindHandle ClosedFindFirst(const char* directory, const char* prefix,
                                     platform::FindRecord* record) {
  if (!InClosed(directory)) return platform::DefaultCalls().findFirst(directory, prefix, record);
  return platform::kNoSearch;
}

class ClosedFirstRoot : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("closed/levels/1.txt", "closed 1");
    temp_.WriteFile("base/levels/1.txt", "base 1");
    gClosedDirectory = temp_ / "closed/levels/";
    std::replace(gClosedDirectory.begin(), gClosedDirectory.end(), '\\', '/');
    ASSERT_TRUE(MountWith("app:", temp_ / "closed", 0));
    ASSERT_TRUE(MountWith("app:", temp_ / "base", kAppend));
  }

  const ReplacedCall<decltype(platform::Syscalls::pathType)> types_{&platform::Syscalls::pathType,
                                                                    ClosedPathType};
  const ReplacedCall<decltype(platform::Syscalls::statPath)> stats_{&platform::Syscalls::statPath,
                                                                    ClosedStatPath};
  const ReplacedCall<decltype(platform::Syscalls::openFile)> opens_{&platform::Syscalls::openFile,
                                                                    ClosedOpenFile};
  const ReplacedCall<decltype(platform::Syscalls::findFirst)> finds_{&platform::Syscalls::findFirst,
                                                                     ClosedFindFirst};
};

// Every question by vesk path picks the root that opening for reading picks.
TEST_F(ClosedFirstRoot, EveryQuestionPassesOverTheRootAsReadingDoes) {
  EXPECT_EQ(ReadThroughStub("app:levels/1.txt"), "base 1");
  EXPECT_EQ(Translate("app:levels/1.txt"), temp_ / "base/levels/1.txt");
  bool opened = false;
  EXPECT_EQ(ListVeskPath("app:levels/", &opened),
            (std::vector<Listed>{{"app:levels/1.txt", false}}));
  EXPECT_TRUE(opened);

  veskfsInfo info{};
  veskfsClearError();
  ASSERT_EQ(veskFSStat("app:levels/1.txt", &info), 1) << veskfsLastError();
  EXPECT_EQ(info.type, VESKFS_TYPE_FILE);
  EXPECT_EQ(info.size, 6);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NONE) << "a success set a reason";

  // No root has it and one could not say: that root's reason, as before.
  EXPECT_EQ(veskFSStat("app:levels/2.txt", &info), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_PERMISSION_DENIED);
}

}  // namespace
}  // namespace veskfs::test
