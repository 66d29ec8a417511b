// The platform table's changes to the tree (removing, renaming), the folders
// it finds (the user's data, the running program), and the directory path
// made with its parents: the same reasons on every OS.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "os/convert.h"
#include "os/directory_path.h"
#include "os/os.h"
#include "os/user_folders.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace veskfs::platform {
namespace {

using test::ToPath;

// Each test gets a fresh tree of two files with different contents, one empty directory and one
// that is not empty. The tests delete and rename these entries freely, so none may count on what
// another left behind.
class PlatformTree : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.WriteFile("file.txt", "old");
    tmp_.WriteFile("other.txt", "new");
    tmp_.MakeDir("empty");
    tmp_.WriteFile("full/inside.txt", "x");
  }
  // Gives the string by value. A c_str() taken from the temporary is good only until the end of
  // the full expression, so it may be passed straight into a call but not stored.
  OsString P(const std::string& relative) const { return ToPath(tmp_ / relative); }

  test::TempDir tmp_;
};

struct RemoveCase {
  const char* path;
  bool directory;      // removeDirectory, else removeFile
  ErrorCode expected;  // kNone: removed
};

TEST_F(PlatformTree, RemoveGivesTheSameReasonsEverywhere) {
  // The order matters: the refusals come first because they need file.txt and empty still in
  // place, and the last two rows then remove them. Moved up, the removal of file.txt would turn
  // the kNotADirectory rows into a missing path.
  const RemoveCase cases[] = {
      {"missing.txt", false, ErrorCode::kNotFound},
      {"file.txt/below", false, ErrorCode::kNotADirectory},
      {"empty", false, ErrorCode::kIsADirectory},
      {"full", true, ErrorCode::kExists},
      {"file.txt", true, ErrorCode::kNotADirectory},
      {"missing", true, ErrorCode::kNotFound},
      {"file.txt", false, ErrorCode::kNone},
      {"empty", true, ErrorCode::kNone},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.path);
    // Taken anew for each row, since the successful rows change the tree that later rows would be
    // compared with.
    const std::string before = tmp_.Listing();
    const OsString path = P(c.path);
    const ErrorCode got =
        c.directory ? Calls().removeDirectory(path.c_str()) : Calls().removeFile(path.c_str());
    EXPECT_EQ(got, c.expected);
    if (c.expected == ErrorCode::kNone)
      EXPECT_FALSE(tmp_.Exists(c.path));
    else
      EXPECT_EQ(tmp_.Listing(), before) << "a refused removal changed the tree";
  }
}

struct RenameCase {
  const char* from;
  const char* to;
  ErrorCode expected;
};

TEST_F(PlatformTree, RenameReplacesAFileAndGivesTheSameReasonsEverywhere) {
  // These rows separate a parent that is missing (nowhere/) from a parent that is a file
  // (other.txt/). They run before the successful renames, which use up other.txt.
  const RenameCase refused[] = {
      {"missing.txt", "x.txt", ErrorCode::kNotFound},
      {"file.txt", "nowhere/x.txt", ErrorCode::kNotFound},
      {"file.txt", "other.txt/x", ErrorCode::kNotADirectory},
  };
  for (const RenameCase& c : refused) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    const std::string before = tmp_.Listing();
    EXPECT_EQ(Calls().renameEntry(P(c.from).c_str(), P(c.to).c_str()), c.expected);
    EXPECT_EQ(tmp_.Listing(), before);
  }
  // Replacing: the target's old content is gone, in one step.
  EXPECT_EQ(Calls().renameEntry(P("other.txt").c_str(), P("file.txt").c_str()), ErrorCode::kNone);
  EXPECT_EQ(tmp_.ReadFile("file.txt"), "new");
  EXPECT_FALSE(tmp_.Exists("other.txt"));
  // A directory that is not empty moves as a whole: the file inside is found under the new name.
  EXPECT_EQ(Calls().renameEntry(P("full").c_str(), P("moved").c_str()), ErrorCode::kNone);
  EXPECT_EQ(tmp_.ReadFile("moved/inside.txt"), "x");
}

TEST_F(PlatformTree, DirectoryPathIsMadeWithItsParents) {
  // Measured after conversion and with the '/' included, because the length counts units of the
  // OS's form. On Windows these are UTF-16 units, so a two-byte UTF-8 letter in the temporary path
  // counts as one.
  const size_t root = ToPath(tmp_.path() + "/").size();
  EXPECT_EQ(MakeDirectoryPath(P("a/b/c/"), root), ErrorCode::kNone);
  EXPECT_TRUE(tmp_.IsDir("a/b/c"));
  EXPECT_EQ(MakeDirectoryPath(P("a//b"), root), ErrorCode::kNone) << "there already";
  // A file as the last part gives kExists, while a file in the middle of the path gives
  // kNotADirectory. The content check below shows that neither refusal touched the file.
  EXPECT_EQ(MakeDirectoryPath(P("file.txt"), root), ErrorCode::kExists);
  EXPECT_EQ(MakeDirectoryPath(P("file.txt/x/y"), root), ErrorCode::kNotADirectory);
  EXPECT_EQ(tmp_.ReadFile("file.txt"), "old");
}

#ifdef _WIN32
constexpr const char* kDataVariable = "APPDATA";
#else
constexpr const char* kDataVariable = "XDG_DATA_HOME";
#endif

TEST_F(PlatformTree, UserDataFolderComesFromTheEnvironment) {
  const test::ScopedEnvironment data(kDataVariable, tmp_.path() + "/data/");
  PathString folder;
  ASSERT_EQ(Calls().userDataFolder(&folder), ErrorCode::kNone);
  EXPECT_EQ(folder, tmp_.path() + "/data") << "'/' separators, none at the end";
}

TEST_F(PlatformTree, UserDataFolderWithoutTheEnvironment) {
#ifdef _WIN32
  // The known folder: a full path with a drive, '/' separators.
  const test::ScopedEnvironment data("APPDATA", std::nullopt);
  PathString folder;
  ASSERT_EQ(Calls().userDataFolder(&folder), ErrorCode::kNone);
  // Guards the substr below: in "C:/Users" the two characters from position 1 are ":/".
  ASSERT_GE(folder.size(), 3u);
  EXPECT_EQ(folder.substr(1, 2), ":/") << folder;
  EXPECT_EQ(folder.find('\\'), PathString::npos) << folder;
#else
  const test::ScopedEnvironment relative("XDG_DATA_HOME", "relative/data");
  {
    // The inner block ends this override before HOME is removed below, so the two overrides of the
    // same variable never overlap. The relative XDG_DATA_HOME stays in force for both halves.
    const test::ScopedEnvironment home("HOME", tmp_.path() + "/home");
    PathString folder;
    ASSERT_EQ(Calls().userDataFolder(&folder), ErrorCode::kNone);
    EXPECT_EQ(folder, tmp_.path() + "/home/.local/share")
        << "a relative XDG_DATA_HOME is passed over";
  }
  // Without HOME, the account's home directory.
  const test::ScopedEnvironment home("HOME", std::nullopt);
  PathString folder;
  ASSERT_EQ(Calls().userDataFolder(&folder), ErrorCode::kNone);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder[0], '/');
  // 13 is the length of "/.local/share". Only the ending is compared, as the home directory before
  // it depends on the account running the test.
  EXPECT_EQ(folder.substr(folder.size() - 13), "/.local/share");
#endif
}

TEST(PlainFolderName, RefusesWhatWouldBeAnotherPath) {
  for (const char* good : {"Game", "My Studio", "a.b", "a..b", u8"\u00c4rger"})
    EXPECT_TRUE(IsPlainFolderName(good)) << good;
  // Dots and spaces alone are refused, but dots between letters are not: "..." fails where "a..b"
  // above passes. Both separators and the colon are refused on every OS.
  for (const char* bad : {"", ".", "..", "...", ". .", "a/b", "a\\b", "/abs", "c:", "x:y"})
    EXPECT_FALSE(IsPlainFolderName(bad)) << bad;
  // Device names and trimmed names are other entries on Windows only.
  for (const char* aliased : {"NUL", "com1", "Game."})
    EXPECT_EQ(IsPlainFolderName(aliased), kAliasedNames == AliasedNames::kNone) << aliased;
}

TEST(ProgramFolderTest, IsTheFolderOfThisTest) {
  PathString folder;
  ASSERT_TRUE(ProgramFolder(folder));
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  PathString program;
  ASSERT_EQ(Calls().executablePath(&program), ErrorCode::kNone);
  // The folder must be a prefix of the program's path. With "/b/" and "/b/t", the first 3
  // characters match, and no '/' follows from position 3 on.
  EXPECT_EQ(program.compare(0, folder.size(), folder), 0);
  EXPECT_EQ(program.find('/', folder.size()), PathString::npos) << "the file itself follows";
  const OsString path = ToPath(program);
  FileType type;
  ASSERT_EQ(Calls().pathType(path.c_str(), &type), ErrorCode::kNone) << program;
  EXPECT_EQ(type, FileType::kFile);
}

}  // namespace
}  // namespace veskfs::platform
