// Directory stamps and complete listings of the platform table: what a
// remembered listing is checked against, and what fills it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "os/convert.h"
#include "os/os.h"
#include "support/set_time.h"
#include "support/temp_dir.h"

namespace veskfs::platform {
namespace {

using test::SecondsNow;
using test::SetModifiedTime;
using test::TempDir;
using test::ToPath;

using Kinds = std::map<std::string, ListedKind>;

bool Collect(const char* name, uint32_t bytes, ListedKind kind, void* context) {
  EXPECT_EQ(std::string(name).size(), bytes) << name;
  EXPECT_TRUE(static_cast<Kinds*>(context)->emplace(std::string(name, bytes), kind).second)
      << "twice: " << name;
  return true;
}

ErrorCode List(const std::string& path, DirectoryStamp* stamp, Kinds* kinds) {
  return Calls().listDirectory(ToPath(path).c_str(), stamp, Collect, kinds);
}

DirectoryStamp StampOf(const std::string& path) {
  DirectoryStamp stamp{};
  EXPECT_EQ(Calls().directoryStamp(ToPath(path).c_str(), &stamp), ErrorCode::kNone) << path;
  return stamp;
}

constexpr int64_t kHour = 3600;

class DirectoryListing : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("d/a.txt", "a");
    temp_.WriteFile("d/B.dat", "b");
    temp_.MakeDir("d/sub");
  }
  // The directory's time an hour back: its stamp is settled.
  void Backdate(const std::string& relative) const {
    ASSERT_TRUE(SetModifiedTime(temp_ / relative, SecondsNow() - kHour)) << relative;
  }
  TempDir temp_;
};

// Every entry once, "." and ".." left out, each with its kind; a link is left
// to be asked about. The stamp is the directory's own, with or without a
// trailing '/'.
TEST_F(DirectoryListing, TellsEveryEntryWithItsKindAndTheStamp) {
  std::error_code linkError;
  std::filesystem::create_directory_symlink("sub", test::U8(temp_ / "d/link"), linkError);
  const bool linked = !linkError;  // Wine cannot make links
  for (const std::string& path : {temp_ / "d/", temp_ / "d"}) {
    SCOPED_TRACE(path);
    Kinds kinds;
    DirectoryStamp stamp{};
    ASSERT_EQ(List(path, &stamp, &kinds), ErrorCode::kNone);
    Kinds expected = {{"B.dat", ListedKind::kOther},
                      {"a.txt", ListedKind::kOther},
                      {"sub", ListedKind::kDirectory}};
    if (linked) expected.emplace("link", ListedKind::kAsk);
    EXPECT_EQ(kinds, expected);
    EXPECT_TRUE(stamp == StampOf(path));
  }
}

TEST_F(DirectoryListing, AVisitorThatSaysStopEndsTheListingWithoutAFailure) {
  int told = 0;
  DirectoryStamp stamp{};
  const auto once = [](const char*, uint32_t, ListedKind, void* context) {
    ++*static_cast<int*>(context);
    return false;
  };
  EXPECT_EQ(Calls().listDirectory(ToPath(temp_ / "d/").c_str(), &stamp, once, &told),
            ErrorCode::kNone);
  EXPECT_EQ(told, 1);
}

TEST_F(DirectoryListing, NothingButAnExistingDirectoryIsStampedOrListed) {
  for (const char* relative : {"d/a.txt", "missing/", "d/missing/"}) {
    SCOPED_TRACE(relative);
    DirectoryStamp stamp{};
    Kinds kinds;
    EXPECT_NE(Calls().directoryStamp(ToPath(temp_ / relative).c_str(), &stamp), ErrorCode::kNone);
    EXPECT_NE(List(temp_ / relative, &stamp, &kinds), ErrorCode::kNone);
    EXPECT_TRUE(kinds.empty());
  }
}

// A stamp is settled only when its time is well behind the clock: not for a
// directory changed just now, nor for one whose time is ahead of the clock.
TEST_F(DirectoryListing, AStampIsSettledOnlyWellAfterItsTime) {
  const struct {
    const char* label;
    int64_t offset;  // of the directory's time from now
    bool settled;
  } cases[] = {
      {"an hour back", -kHour, true},
      {"now", 0, false},
      {"an hour ahead", kHour, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(SetModifiedTime(temp_ / "d", SecondsNow() + c.offset));
    EXPECT_EQ(StampOf(temp_ / "d/").settled, c.settled);
  }
}

// What a settled stamp promises: any change of the entries, in the same
// second as the stamp was taken, gives a stamp that differs (and is not
// settled itself). A directory put in the place of another, with the same
// time, differs by its identity.
TEST_F(DirectoryListing, EveryChangeOfTheEntriesChangesASettledStamp) {
  namespace fs = std::filesystem;
  const struct {
    const char* label;
    void (*change)(const TempDir& temp);
  } cases[] = {
      {"a file added", [](const TempDir& t) { t.WriteFile("d/new.txt", "n"); }},
      {"a file removed", [](const TempDir& t) { fs::remove(test::U8(t / "d/a.txt")); }},
      {"a file renamed",
       [](const TempDir& t) { fs::rename(test::U8(t / "d/B.dat"), test::U8(t / "d/c.dat")); }},
      {"a directory made", [](const TempDir& t) { t.MakeDir("d/sub2"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Backdate("d");
    const DirectoryStamp before = StampOf(temp_ / "d/");
    ASSERT_TRUE(before.settled);
    c.change(temp_);
    const DirectoryStamp after = StampOf(temp_ / "d/");
    EXPECT_FALSE(after == before);
    EXPECT_FALSE(after.settled);
  }
  Backdate("d");
  const DirectoryStamp old = StampOf(temp_ / "d/");
  fs::rename(test::U8(temp_ / "d"), test::U8(temp_ / "old"));
  temp_.MakeDir("d");
  ASSERT_TRUE(SetModifiedTime(temp_ / "d", SecondsNow() - kHour));
  ASSERT_TRUE(SetModifiedTime(temp_ / "old", SecondsNow() - kHour));
  const DirectoryStamp replaced = StampOf(temp_ / "d/");
  EXPECT_EQ(replaced.modified, StampOf(temp_ / "old/").modified);
  EXPECT_FALSE(replaced == old);
}

}  // namespace
}  // namespace veskfs::platform
