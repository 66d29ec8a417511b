// veskfsStat, veskFSStat and veskfsGetInfo: type, size, time and flags of an
// entry by directory handle, by vesk path and while enumerating; what they do
// with bad arguments; and the one layout of veskfsInfo.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;

// Hosts written in any language rely on this layout on every build.
static_assert(sizeof(veskfsInfo) == 24, "veskfsInfo is 24 bytes");
// Two 8-byte fields followed by two 4-byte fields fill the record exactly: 8 + 8 + 4 + 4 = 24,
// with no padding that another compiler could place differently. A field that is added, widened or
// moved stops the build here, before any test runs.
static_assert(offsetof(veskfsInfo, size) == 0, "size first");
static_assert(offsetof(veskfsInfo, modified) == 8, "modified at 8");
static_assert(offsetof(veskfsInfo, type) == 16, "type at 16");
static_assert(offsetof(veskfsInfo, flags) == 20, "flags at 20");

// A record whose every field shows whether it was written.
veskfsInfo Untouched() {
  // Zero would not do as the marker: a missing entry is reported with size 0 and modified 0, so a
  // field that was never written would pass for a right answer.
  veskfsInfo info;
  info.size = -7;
  info.modified = -7;
  info.type = -7;
  info.flags = -7;
  return info;
}

// All four fields have to hold the marker, so a call that fails after filling only part of the
// record is noticed too.
bool IsUntouched(const veskfsInfo& info) {
  return info.size == -7 && info.modified == -7 && info.type == -7 && info.flags == -7;
}

// Uses the system clock in whole seconds, the unit of veskfsInfo.modified, so the two can be
// compared directly.
int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Each test gets a fresh tree, reachable through dir_ and app: at its root and through data: one
// level down, at sub. The mount calls take no handle, so the mounts outlive the fixture object
// unless TearDown removes them.
class Info : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("five.txt", "12345");
    temp_.WriteFile("sub/deep/one.txt", "1");
    temp_.WriteFile(u8"sub/\u00E9t\u00E9.txt", "summer");
    dir_ = veskfsOpenDir(temp_.path().c_str());
    // A failure here skips the test body but still runs TearDown, which then passes a null dir_ to
    // veskfsCloseDir.
    ASSERT_NE(dir_, nullptr);
    veskFSMountPath("app:", temp_.path().c_str());
    veskFSMountPath("data:", (temp_ / "sub").c_str());
  }
  void TearDown() override {
    veskFSUnmountPath("app:");
    veskFSUnmountPath("data:");
    veskfsCloseDir(dir_);
  }

  // What veskfsGetInfo tells of each entry of the handle's own directory.
  std::map<std::string, veskfsInfo> Listed() const {
    std::map<std::string, veskfsInfo> listed;
    veskfsEnumHandle* e = veskfsCreateEnumIndir(dir_, "");
    // EXPECT instead of ASSERT: a fatal assertion returns without a value, which a function
    // returning a map cannot do. The null check in the loop condition therefore has to stop the
    // walk by itself.
    EXPECT_NE(e, nullptr);
    while (e != nullptr && veskfsMoveNext(e)) {
      char* name = nullptr;
      if (veskfsGetName(e, &name) != 1) {
        ADD_FAILURE() << "an entry without a name";
        break;
      }
      veskfsInfo info = Untouched();
      EXPECT_EQ(veskfsGetInfo(e, &info), 1) << name;
      // The map key is a copy of the name, made before the library's string is given back below.
      listed[name] = info;
      veskfsFreeName(name);
    }
    veskfsCloseEnum(e);
    return listed;
  }

  TempDir temp_;
  // Owned by the fixture: opened in SetUp and closed in TearDown, before temp_ is destroyed.
  veskfsDirHandle* dir_ = nullptr;
};

// The same entries three ways: by directory handle, by vesk path and by the
// default mount of a path without ':'.
TEST_F(Info, StatTellsTypeAndSizeOfEveryKindOfEntry) {
  // A null veskPath skips the data: comparison. The backslash rows must give the same answers as
  // their slash twins, and five.txt/x, which uses a file as a directory, counts as missing and not
  // as an error.
  const struct {
    const char* path;      // relative to the temporary directory
    const char* veskPath;  // the same entry through data: where it lies below sub
    int32_t type;
    int64_t size;
  } cases[] = {
      {"five.txt", nullptr, VESKFS_TYPE_FILE, 5},
      {"sub", nullptr, VESKFS_TYPE_DIRECTORY, 0},
      {"sub/", "data:", VESKFS_TYPE_DIRECTORY, 0},
      {"", nullptr, VESKFS_TYPE_DIRECTORY, 0},
      {"sub/deep/one.txt", "data:deep/one.txt", VESKFS_TYPE_FILE, 1},
      {"sub\\deep\\one.txt", "data:deep\\one.txt", VESKFS_TYPE_FILE, 1},
      {u8"sub/\u00E9t\u00E9.txt", u8"data:\u00E9t\u00E9.txt", VESKFS_TYPE_FILE, 6},
      {"missing.txt", "data:missing.txt", VESKFS_TYPE_MISSING, 0},
      {"sub/missing/x.txt", "data:missing/x.txt", VESKFS_TYPE_MISSING, 0},
      {"five.txt/x", nullptr, VESKFS_TYPE_MISSING, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    veskfsInfo byDir = Untouched();
    // The result is 1 for missing entries as well: finding nothing is an answer, told by the type,
    // while 0 is kept for calls that could not be carried out.
    ASSERT_EQ(veskfsStat(dir_, c.path, &byDir), 1);
    EXPECT_EQ(byDir.type, c.type);
    EXPECT_EQ(byDir.size, c.size);
    EXPECT_EQ(byDir.flags & VESKFS_INFO_LINK, 0);
    if (c.type != VESKFS_TYPE_MISSING) {
      EXPECT_GT(byDir.modified, NowSeconds() - 3600) << "made moments ago";
      EXPECT_LT(byDir.modified, NowSeconds() + 3600);
    } else {
      EXPECT_EQ(byDir.modified, 0);
    }

    veskfsInfo byApp = Untouched();
    ASSERT_EQ(veskFSStat((std::string("app:") + c.path).c_str(), &byApp), 1);
    veskfsInfo byDefault = Untouched();
    // veskFSStat refuses an empty path, so the row for the root asks for "app:" by name; the other
    // rows go without a prefix and must reach the same mount.
    ASSERT_EQ(veskFSStat(c.path[0] == '\0' ? "app:" : c.path, &byDefault), 1);
    for (const veskfsInfo& other : {byApp, byDefault}) {
      EXPECT_EQ(other.type, byDir.type);
      EXPECT_EQ(other.size, byDir.size);
      EXPECT_EQ(other.modified, byDir.modified);
      EXPECT_EQ(other.flags, byDir.flags);
    }
    if (c.veskPath != nullptr) {
      veskfsInfo byData = Untouched();
      ASSERT_EQ(veskFSStat(c.veskPath, &byData), 1);
      EXPECT_EQ(byData.type, byDir.type);
      EXPECT_EQ(byData.size, byDir.size);
    }
  }
}

// A day back is 86400 seconds back: the time is in seconds since 1970, UTC.
TEST_F(Info, ModifiedIsInSecondsSince1970) {
  const auto back = std::chrono::hours(24 * 400);
  // The file clock may count from another epoch than the system clock, so the time is set as a
  // distance from its own now. 400 days are 34,560,000 seconds; a result in another unit or from
  // another epoch falls far outside the 60 seconds allowed either way.
  fs::last_write_time(U8(temp_ / "five.txt"), fs::file_time_type::clock::now() - back);
  veskfsInfo info = Untouched();
  ASSERT_EQ(veskfsStat(dir_, "five.txt", &info), 1);
  const int64_t expected = NowSeconds() - 400 * 86400;
  EXPECT_GE(info.modified, expected - 60);
  EXPECT_LE(info.modified, expected + 60);
}

TEST_F(Info, BadArgumentsLeaveTheRecordUntouched) {
  veskfsInfo info = Untouched();
  veskfsEnumHandle* e = veskfsCreateEnumIndir(dir_, "");
  ASSERT_NE(e, nullptr);
  veskfsFileHandle* file = veskfsCreateFileIndir(dir_, "five.txt", 0);
  ASSERT_NE(file, nullptr);
  // The calls run while this array is being built, in row order and with one shared record; the
  // loop below only looks at the outcome. The enumeration must not have been stepped by then, or
  // the row before the first entry would test something else.
  const struct {
    const char* what;
    veskfsBool result;
  } cases[] = {
      {"veskfsStat, NULL dir", veskfsStat(nullptr, "five.txt", &info)},
      {"veskfsStat, NULL path", veskfsStat(dir_, nullptr, &info)},
      {"veskfsStat, NULL info", veskfsStat(dir_, "five.txt", nullptr)},
      {"veskFSStat, NULL path", veskFSStat(nullptr, &info)},
      {"veskFSStat, empty path", veskFSStat("", &info)},
      {"veskFSStat, NULL info", veskFSStat("app:five.txt", nullptr)},
      {"veskFSStat, no such mount", veskFSStat("nope:five.txt", &info)},
      {"veskfsGetInfo, NULL handle", veskfsGetInfo(nullptr, &info)},
      {"veskfsGetInfo, before the first entry", veskfsGetInfo(e, &info)},
      {"veskfsGetInfo, a file handle", veskfsGetInfo(file, &info)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(IsUntouched(info));
  }
  // Walks past the last entry, so that the handle once more has no current entry to describe.
  while (veskfsMoveNext(e)) {
  }
  EXPECT_EQ(veskfsGetInfo(e, &info), 0) << "after the last entry";
  EXPECT_TRUE(IsUntouched(info));
  veskfsCloseFile(file);
  veskfsCloseEnum(e);
}

// Every entry of a walk tells what veskfsStat tells of its full name.
TEST_F(Info, GetInfoAgreesWithStatForEveryEntry) {
  for (const char* path : {"", "sub/", "sub/deep/"}) {
    SCOPED_TRACE(path);
    veskfsEnumHandle* e = veskfsCreateEnumIndir(dir_, path);
    ASSERT_NE(e, nullptr);
    int entries = 0;
    while (veskfsMoveNext(e)) {
      char* name = nullptr;
      // The full name is needed because veskfsStat resolves against dir_, not against the
      // directory being walked: in sub/deep/ the bare name one.txt would be looked up at the root
      // and be missing.
      ASSERT_EQ(veskfsGetFullName(e, &name), 1);
      SCOPED_TRACE(name);
      veskfsInfo found = Untouched();
      ASSERT_EQ(veskfsGetInfo(e, &found), 1);
      veskfsInfo stated = Untouched();
      ASSERT_EQ(veskfsStat(dir_, name, &stated), 1);
      EXPECT_EQ(found.type, stated.type);
      EXPECT_EQ(found.size, stated.size);
      EXPECT_EQ(found.modified, stated.modified);
      EXPECT_EQ(found.flags, stated.flags);
      EXPECT_EQ(found.type == VESKFS_TYPE_DIRECTORY, veskfsIsDirectory(e) != 0);
      veskfsFreeName(name);
      ++entries;
    }
    // Without this an enumeration that yields nothing would pass, since the comparisons above
    // would never run.
    EXPECT_GT(entries, 0);
    veskfsCloseEnum(e);
  }
}

// Where the directory search carries size, time and attributes (Windows),
// veskfsGetInfo makes no further system call: an entry removed after the step
// is still told as the search saw it.
TEST_F(Info, GetInfoOnWindowsTellsWhatTheSearchSaw) {
#ifndef _WIN32
  GTEST_SKIP() << "a POSIX directory entry carries no size or time: veskfsGetInfo asks the system";
#else
  temp_.WriteFile("gone.txt", "abc");
  // Two days older than five.txt, so a modified time taken from the moment of the test or from a
  // neighbouring entry cannot match by chance.
  fs::last_write_time(U8(temp_ / "gone.txt"),
                      fs::last_write_time(U8(temp_ / "five.txt")) - std::chrono::hours(48));
  // Taken while the file still exists; after the removal veskfsStat could no longer supply the
  // expected time.
  veskfsInfo before = Untouched();
  ASSERT_EQ(veskfsStat(dir_, "gone.txt", &before), 1);
  veskfsEnumHandle* e = veskfsCreateEnumIndir(dir_, "");
  ASSERT_NE(e, nullptr);
  bool found = false;
  // Testing found first keeps the enumeration on gone.txt; another step would move it off the
  // entry that is about to be removed.
  while (!found && veskfsMoveNext(e)) {
    char* name = nullptr;
    ASSERT_EQ(veskfsGetName(e, &name), 1);
    found = std::string(name) == "gone.txt";
    veskfsFreeName(name);
  }
  ASSERT_TRUE(found);
  fs::remove(U8(temp_ / "gone.txt"));
  veskfsInfo listed = Untouched();
  ASSERT_EQ(veskfsGetInfo(e, &listed), 1);
  EXPECT_EQ(listed.type, VESKFS_TYPE_FILE);
  EXPECT_EQ(listed.size, 3);
  EXPECT_EQ(listed.modified, before.modified);
  veskfsCloseEnum(e);
#endif
}

TEST_F(Info, ReadOnlyFlag) {
  temp_.WriteFile("locked.txt", "x");
  // Write permission is taken from owner, group and others alike, so it does not matter which of
  // them the test process counts as.
  fs::permissions(U8(temp_ / "locked.txt"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
#ifndef _WIN32
  if (::geteuid() == 0) {
    GTEST_SKIP() << "the superuser may write any file: nothing is read-only to this process";
  }
#endif
  veskfsInfo locked = Untouched();
  ASSERT_EQ(veskfsStat(dir_, "locked.txt", &locked), 1);
  EXPECT_NE(locked.flags & VESKFS_INFO_READ_ONLY, 0);
  // The counterpart: an ordinary file must not carry the flag, or a flag that is set on everything
  // would pass.
  veskfsInfo open = Untouched();
  ASSERT_EQ(veskfsStat(dir_, "five.txt", &open), 1);
  EXPECT_EQ(open.flags & VESKFS_INFO_READ_ONLY, 0);

  // The same two files once more through veskfsGetInfo. The count checks come first because at()
  // throws on an absent name, which would hide which entry was not listed.
  const auto listed = Listed();
  ASSERT_EQ(listed.count("locked.txt"), 1u);
  ASSERT_EQ(listed.count("five.txt"), 1u);
  EXPECT_NE(listed.at("locked.txt").flags & VESKFS_INFO_READ_ONLY, 0);
  EXPECT_EQ(listed.at("five.txt").flags & VESKFS_INFO_READ_ONLY, 0);
}

TEST_F(Info, LinksAreFollowedAndMarked) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need privileges on Windows; the POSIX build is tested";
#else
  fs::create_symlink(U8(temp_ / "five.txt"), U8(temp_ / "link.txt"));
  fs::create_directory_symlink(U8(temp_ / "sub"), U8(temp_ / "link.dir"));
  // Type and size are those of the target: link.txt reports the 5 bytes of five.txt, not the
  // length of the path stored in the link, and link.dir reports a directory of size 0. Only the
  // link flag tells them from their targets.
  const std::map<std::string, std::pair<int32_t, int64_t> > expected = {
      {"link.txt", {VESKFS_TYPE_FILE, 5}}, {"link.dir", {VESKFS_TYPE_DIRECTORY, 0}}};
  for (const auto& [name, what] : expected) {
    SCOPED_TRACE(name);
    veskfsInfo info = Untouched();
    ASSERT_EQ(veskfsStat(dir_, name.c_str(), &info), 1);
    EXPECT_EQ(info.type, what.first);
    EXPECT_EQ(info.size, what.second);
    EXPECT_NE(info.flags & VESKFS_INFO_LINK, 0);
  }
  // Listed after both links exist, so one walk serves both names; enumeration has to follow and
  // mark links just as veskfsStat does.
  const auto listed = Listed();
  for (const auto& [name, what] : expected) {
    SCOPED_TRACE(name);
    ASSERT_EQ(listed.count(name), 1u);
    EXPECT_EQ(listed.at(name).type, what.first);
    EXPECT_EQ(listed.at(name).size, what.second);
    EXPECT_NE(listed.at(name).flags & VESKFS_INFO_LINK, 0);
  }
#endif
}

}  // namespace
}  // namespace veskfs::test
