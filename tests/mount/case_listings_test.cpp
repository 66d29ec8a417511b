// The listings case-insensitive lookups remember: a wrong-case name answered
// from its directory's listing while the directory's stamp stays as it was,
// and every change of the directory seen by the very next lookup, in the same
// second as the listing was read. Where the file system ignores case itself
// (Windows) nothing is listed or remembered and the answers are the same; the
// counts of listings are asked only where names differ by case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mount/case_listings.h"
#include "mount/mount_fixture.h"
#include "os/os.h"
#include "support/replaced_call.h"
#include "support/set_time.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;

long gListings = 0;
platform::Syscalls gOs;

ErrorCode CountedList(const platform::PathUnit* path, platform::DirectoryStamp* stamp,
                      platform::ListedNameVisitor visit, void* context) {
  ++gListings;
  return gOs.listDirectory(path, stamp, visit, context);
}

class RememberedListings : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    gOs = platform::DefaultCalls();
    gListings = 0;
    temp_.WriteFile("data/Levels/Map.TXT", "map");
    temp_.WriteFile("data/Levels/Intro.txt", "intro");
    ASSERT_TRUE(MountWith("app:", temp_ / "data", VESKFS_MOUNT_CASE_INSENSITIVE));
  }

  // Sets the directories' times an hour back: a listing read after that is
  // remembered.
  void Settle(std::initializer_list<const char*> directories) const {
    for (const char* relative : directories)
      ASSERT_TRUE(SetModifiedTime(temp_ / relative, SecondsNow() - 3600)) << relative;
  }

  // The listings read while path is read through a stub.
  static long ListingsOfRead(const std::string& path, const std::string& content) {
    const ReplacedCall counted(&platform::Syscalls::listDirectory, CountedList);
    gListings = 0;
    EXPECT_EQ(ReadThroughStub(path), content) << path;
    return gListings;
  }

  static void ExpectListings(const std::string& path, const std::string& content, long listings) {
    const long read = ListingsOfRead(path, content);
    if (platform::kNamesDifferByCase) {
      EXPECT_EQ(read, listings) << path;
    }
  }
};

// Each change is made right after a lookup answered from the remembered
// listing, and the next lookup sees it.
TEST_F(RememberedListings, EveryChangeIsSeenByTheNextLookup) {
  Settle({"data", "data/Levels"});
  ExpectListings("app:levels/map.txt", "map", 2);  // the top's listing, then Levels'
  ExpectListings("app:LEVELS/MAP.TXT", "map", 0);  // both remembered
  ExpectListings("app:levels/INTRO.TXT", "intro", 0);
  const struct {
    const char* label;
    std::function<void()> change;
    std::vector<std::pair<const char*, const char*>> reads;  // path, content
  } cases[] = {
      {"a file added",
       [&] { temp_.WriteFile("data/Levels/New.txt", "new"); },
       {{"app:levels/NEW.TXT", "new"}, {"app:levels/map.txt", "map"}}},
      {"a file removed",
       [&] { fs::remove(U8(temp_ / "data/Levels/New.txt")); },
       {{"app:levels/new.txt", "(none)"}}},
      {"a file renamed",
       [&] { fs::rename(U8(temp_ / "data/Levels/Map.TXT"), U8(temp_ / "data/Levels/Other.TXT")); },
       {{"app:levels/map.txt", "(none)"}, {"app:levels/OTHER.txt", "map"}}},
      // The new directory's time is the old one's, to the second: its
      // identity tells them apart.
      {"the directory replaced by one with the same time",
       [&] {
         fs::rename(U8(temp_ / "data/Levels"), U8(temp_ / "data/Gone"));
         temp_.WriteFile("data/Levels/Other.txt", "second");
         const int64_t time = SecondsNow() - 3600;
         ASSERT_TRUE(SetModifiedTime(temp_ / "data/Gone", time));
         ASSERT_TRUE(SetModifiedTime(temp_ / "data/Levels", time));
       },
       {{"app:levels/OTHER.TXT", "second"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Settle({"data", "data/Levels"});
    ListingsOfRead("app:levels/intro.txt", "intro");
    ExpectListings("app:LEVELS/INTRO.TXT", "intro", 0);  // answered from what is remembered
    c.change();
    for (const auto& [path, content] : c.reads) EXPECT_EQ(ReadThroughStub(path), content) << path;
  }
}

// A listing read within the tick of its directory's time, or while that time
// is ahead of the clock, is never remembered: a change later in the same tick
// could leave the time as it was.
TEST_F(RememberedListings, AListingOfAnUnsettledDirectoryIsReadAgain) {
  const struct {
    const char* label;
    int64_t offset;
  } cases[] = {{"changed now", 0}, {"ahead of the clock", 3600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Settle({"data"});
    ASSERT_TRUE(SetModifiedTime(temp_ / "data/Levels", SecondsNow() + c.offset));
    ListingsOfRead("app:levels/map.txt", "map");
    ExpectListings("app:levels/map.txt", "map", 1);  // the top remembered, Levels read again
    temp_.WriteFile("data/Levels/Late.txt", "late");
    ASSERT_TRUE(SetModifiedTime(temp_ / "data/Levels", SecondsNow() + c.offset));
    EXPECT_EQ(ReadThroughStub("app:levels/LATE.TXT"), "late");
    fs::remove(U8(temp_ / "data/Levels/Late.txt"));
  }
}

// The choice among names that fold alike is the one a fresh listing makes,
// from a remembered listing too: the byte-wise smallest of the kind wanted,
// a link to a directory counting as one and a link that leads nowhere not.
TEST_F(RememberedListings, AnAmbiguousFoldChoosesTheSameEntryEveryTime) {
  if (!platform::kNamesDifferByCase)
    GTEST_SKIP() << "the file system here cannot hold names that differ only by case";
  temp_.WriteFile("data/readme.txt", "lower");
  temp_.WriteFile("data/README.txt", "upper");  // the smallest
  temp_.WriteFile("data/DOCS", "a file");       // the smallest, but no directory
  temp_.WriteFile("data/real/x", "through the link");
  temp_.WriteFile("data/docs/x", "docs x");
  temp_.WriteFile("data/maps/y", "maps y");
  std::error_code linked;
  fs::create_directory_symlink("real", U8(temp_ / "data/Docs"), linked);
  if (!linked) fs::create_directory_symlink("nowhere", U8(temp_ / "data/Maps"), linked);
  if (linked) GTEST_SKIP() << "no links here: " << linked.message();
  Settle({"data"});
  for (int round = 0; round < 3; ++round) {  // the first reads the listing, the rest recall it
    SCOPED_TRACE(round);
    EXPECT_EQ(ReadThroughStub("app:rEADME.TXT"), "upper");
    EXPECT_EQ(ReadThroughStub("app:readme.txt"), "lower");
    EXPECT_EQ(ReadThroughStub("app:dOCS/x"), "through the link");
    EXPECT_EQ(ReadThroughStub("app:docs"), "(none)");  // a directory is no stub
    EXPECT_EQ(ReadThroughStub("app:dOcS"), "a file");
    EXPECT_EQ(ReadThroughStub("app:mAPS/y"), "maps y");
  }
  ExpectListings("app:rEADME.TXT", "upper", 0);
}

// The store is bounded: a directory too large for it is listed at every miss,
// and listings that do not fit beside the others push them out; every answer
// stays right.
TEST_F(RememberedListings, TheBoundedStoreGivesTheSameAnswers) {
  if (!platform::kNamesDifferByCase)
    GTEST_SKIP() << "the file system ignores case here: nothing is remembered";
  const std::string padding(150, 'x');  // names longer than a fold made in place
  const auto name = [&](int i) { return "Name" + std::to_string(i) + padding + ".dat"; };
  for (int i = 0; i < 1400; ++i) temp_.WriteFile("data/Big/" + name(i), std::to_string(i));
  for (const char* dir : {"A", "B", "C"}) {
    for (int i = 0; i < 400; ++i) temp_.WriteFile(std::string("data/") + dir + "/" + name(i), dir);
  }
  Settle({"data", "data/Big", "data/A", "data/B", "data/C"});
  const auto wrongCase = [&](const std::string& dir, int i) {
    std::string path = "app:" + dir + "/" + name(i);
    for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
  };
  ListingsOfRead("app:x", "(none)");  // the top remembered
  ExpectListings(wrongCase("Big", 7), "7", 1);
  ExpectListings(wrongCase("Big", 1399), "1399", 1);  // too large to remember
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (const char* dir : {"A", "B", "C"}) {
      EXPECT_EQ(ReadThroughStub(wrongCase(dir, 5 + round)), dir);
      EXPECT_EQ(ReadThroughStub(wrongCase(dir, 399)), dir);
    }
  }
}

// A directory of names in memory, stamped as settled, that finds names in
// any case or only as spelt: what a case-folding directory (or a FAT or SMB
// mount) does, which the tests cannot make on every host.
class NamesInMemory final : public IFileSystem {
 public:
  NamesInMemory(std::vector<std::string> names, bool ignoresCase)
      : names_(std::move(names)), ignoresCase_(ignoresCase) {}
  IFile* CreateFile(const char*, int32_t) override { return nullptr; }
  IFileEnum* CreateEnum(const char*) override { return nullptr; }
  bool IsFileExist(const char* path, uint8_t* exists) override {
    *exists = EntryType(path) == FileType::kFile;
    return true;
  }
  bool IsDirectoryExist(const char*, uint8_t* exists) override {
    *exists = 0;
    return true;
  }
  bool Stat(const char*, FileInfo*) override { return false; }
  FileType EntryType(const char* path) override {
    ++asked;
    for (const std::string& name : names_) {
      if (Same(name, path)) return FileType::kFile;
    }
    return FileType::kMissing;
  }
  bool StampDirectory(const char*, platform::DirectoryStamp* stamp) override {
    *stamp = platform::DirectoryStamp{{1, 1}, 1, true};
    return true;
  }
  bool ListDirectory(const char* path, platform::DirectoryStamp* stamp,
                     platform::ListedNameVisitor visit, void* context) override {
    ++listed;
    StampDirectory(path, stamp);
    for (const std::string& name : names_) {
      if (!visit(name.c_str(), static_cast<uint32_t>(name.size()), platform::ListedKind::kOther,
                 context))
        break;
    }
    return true;
  }
  int asked = 0;
  int listed = 0;

 private:
  bool Same(const std::string& a, const std::string& b) const {
    if (!ignoresCase_) return a == b;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  }
  const std::vector<std::string> names_;
  const bool ignoresCase_;
};

// Once remembered, a name a directory finds only as spelt is answered from
// the listing alone; a directory that finds names in any case is still asked
// about the name as written, which it finds (the spelling as written is kept,
// as an existence test finds it).
TEST(CaseListingsOfADirectory, ANameNotListedIsAskedForUnlessTheDirectoryMatchesCase) {
  using Answer = CaseListings::Answer;
  for (const bool ignoresCase : {false, true}) {
    SCOPED_TRACE(ignoresCase ? "ignores case" : "matches case");
    NamesInMemory fs({"readme.txt", "Map.dat"}, ignoresCase);
    CaseListings listings;
    PathString found;
    const Answer expected = ignoresCase ? Answer::kAsWritten : Answer::kFolded;
    EXPECT_EQ(listings.Find(fs, "", "nothing", false, found), Answer::kMissing);
    EXPECT_EQ(fs.listed, 1);  // remembered from here on
    for (int round = 0; round < 2; ++round) {
      found.clear();
      const int askedBefore = fs.asked;
      EXPECT_EQ(listings.Find(fs, "", "README.TXT", false, found), expected);
      EXPECT_EQ(found, ignoresCase ? "" : "readme.txt");
      EXPECT_EQ(fs.asked - askedBefore, ignoresCase ? 1 : 0);
      EXPECT_EQ(listings.Find(fs, "", "map.dat", false, found),
                ignoresCase ? Answer::kAsWritten : Answer::kFolded);
      EXPECT_EQ(listings.Find(fs, "", "Map.dat", false, found), Answer::kAsWritten);
      EXPECT_EQ(listings.Find(fs, "", "nothing", false, found), Answer::kMissing);
      EXPECT_EQ(listings.Find(fs, "", "Map.dat", true, found), Answer::kMissing);  // no directory
    }
    EXPECT_EQ(fs.listed, 1);
  }
}

}  // namespace
}  // namespace veskfs::test
