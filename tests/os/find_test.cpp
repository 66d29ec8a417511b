// The "*.*" directory search of the platform table: a directory path up to its
// last '/', the start of the names wanted, then "*.*".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os/convert.h"
#include "os/os.h"
#include "os/os_calls.h"
#include "support/temp_dir.h"

namespace veskfs::platform {
namespace {

using Listing = std::map<std::string, bool>;  // name -> is a directory

// Runs a whole search. Returns false when it did not start. The record is
// filled with junk before every step: each step must write all that it
// reports, the name's length and its NUL included.
bool Find(const std::string& pattern, Listing* listing) {
  const TestCalls& os = calls();
  FindRecord record;
  std::memset(static_cast<void*>(&record), 0xA5, sizeof record);
  const FindHandle handle = os.findFirst(pattern.c_str(), &record);
  if (handle == kNoSearch) return false;
  int steps = 0;
  do {
    const size_t length = strnlen(record.name, kFindNameBytes);
    if (length == kFindNameBytes) {
      ADD_FAILURE() << "no NUL after the name";
      break;
    }
    EXPECT_EQ(record.nameBytes, length) << record.name;
    EXPECT_TRUE(listing->emplace(record.name, record.isDirectory).second)
        << "twice: " << record.name;
    if (++steps > 1000) {
      ADD_FAILURE() << "the search does not end";
      break;
    }
    std::memset(static_cast<void*>(&record), 0xA5, sizeof record);
  } while (os.findNext(handle, &record) == 0);
  EXPECT_NE(os.findNext(handle, &record), 0) << "an ended search stays ended";
  EXPECT_EQ(os.findClose(handle), 0);
  return true;
}

// The names apart from "." and "..", which are checked to be directories when
// the OS lists them.
std::set<std::string> Names(const Listing& listing) {
  std::set<std::string> names;
  for (const auto& [name, isDirectory] : listing) {
    if (name == "." || name == "..") {
      EXPECT_TRUE(isDirectory) << name;
      continue;
    }
    names.insert(name);
  }
  return names;
}

class PlatformFind : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.WriteFile("a.txt", "a");
    tmp_.WriteFile("noext", "n");
    tmp_.WriteFile(".hidden", "h");
    tmp_.WriteFile("docs/x.txt", "x");
    tmp_.MakeDir("docs/img");
    tmp_.WriteFile("docs-old.txt", "o");
  }

  test::TempDir tmp_;
};

TEST_F(PlatformFind, AllPatternListsEveryEntryWithItsDirectoryBit) {
  Listing listing;
  ASSERT_TRUE(Find(tmp_.path() + "/*.*", &listing));
  EXPECT_EQ(Names(listing),
            (std::set<std::string>{".hidden", "a.txt", "docs", "docs-old.txt", "noext"}));
  for (const char* file : {".hidden", "a.txt", "docs-old.txt", "noext"}) {
    EXPECT_FALSE((listing[file])) << file;
  }
  EXPECT_TRUE((listing["docs"]));

  Listing inner;
  ASSERT_TRUE(Find(tmp_.path() + "/docs/*.*", &inner));
  EXPECT_EQ(Names(inner), (std::set<std::string>{"img", "x.txt"}));
  EXPECT_TRUE((inner["img"]));
  EXPECT_FALSE((inner["x.txt"]));
}

// Without its '/', a directory's path names the start of entries of its parent.
TEST_F(PlatformFind, NamePrefixListsTheEntriesThatBeginWithIt) {
  Listing listing;
  ASSERT_TRUE(Find(tmp_.path() + "/docs*.*", &listing));
  EXPECT_EQ(listing.size(), 2u);
  EXPECT_EQ(Names(listing), (std::set<std::string>{"docs", "docs-old.txt"}));
  EXPECT_TRUE((listing["docs"]));
  EXPECT_FALSE((listing["docs-old.txt"]));
}

TEST_F(PlatformFind, NothingToListGivesNoSearch) {
  for (const std::string& pattern :
       {tmp_.path() + "/missing/*.*", tmp_.path() + "/a.txt/*.*", tmp_.path() + "/zzz*.*"}) {
    SCOPED_TRACE(pattern);
    FindRecord record;
    EXPECT_EQ(calls().findFirst(pattern.c_str(), &record), kNoSearch);
  }
}

TEST_F(PlatformFind, LinksAreListedAsWhatTheyPointTo) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need privileges on Windows; the POSIX layer follows them";
#else
  namespace fs = std::filesystem;
  fs::create_directory_symlink(tmp_ / "docs", tmp_ / "docs/link-dir");
  fs::create_symlink(tmp_ / "a.txt", tmp_ / "docs/link-file");
  fs::create_symlink(tmp_ / "gone", tmp_ / "docs/link-dangling");
  Listing listing;
  ASSERT_TRUE(Find(tmp_.path() + "/docs/link*.*", &listing));
  EXPECT_EQ(Names(listing), (std::set<std::string>{"link-dangling", "link-dir", "link-file"}));
  EXPECT_TRUE((listing["link-dir"]));
  EXPECT_FALSE((listing["link-file"]));
  EXPECT_FALSE((listing["link-dangling"]));
#endif
}

// The search hands names back as UTF-8 that converts to a UTF-16 path reaching
// the entry again: on Windows the exact names of the wide search, on POSIX the
// bytes the OS holds, even when they are not UTF-8.
TEST_F(PlatformFind, ListedNamesCanBeReachedAgain) {
  const std::string root = tmp_.path() + "/docs/";
  std::vector<std::string> names = {"\xC3\xA9t\xC3\xA9.txt", "\xE6\x97\xA5\xF0\x9F\x98\x80.txt"};
#ifndef _WIN32
  names.push_back("raw\xFF\x80.txt");  // Windows names are UTF-16: no such name there
#endif
  for (const std::string& name : names) std::ofstream(test::U8(root + name)) << name;
  Listing listing;
  ASSERT_TRUE(Find(root + "*.*", &listing));
  for (const std::string& name : names) {
    SCOPED_TRACE(test::Hex(name));
    ASSERT_EQ(listing.count(name), 1u);
    const std::basic_string<platform::PathUnit> wide = test::ToPath(root + name);
    EXPECT_NE(calls().pathType(wide.c_str()), FileType::kMissing);
    const FileHandle file = calls().openFile(wide.c_str());
    ASSERT_NE(file, kNoFile);
    char buffer[32] = {};
    const int64_t got = calls().readNext(file, buffer, sizeof buffer);
    ASSERT_GE(got, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), name);
    calls().closeFile(file);
  }
}

}  // namespace
}  // namespace veskfs::platform
