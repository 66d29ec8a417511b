// NativeFileEnum, made by NativeFileSystem::CreateEnum: which directory a
// relative path walks, the names it hands out, the three states (before the
// first entry, on an entry, finished) and the platform calls each step makes.
#include "fs/native/native_file_enum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "fs/file_system.h"
#include "fs/native/native_file_system.h"
#include "os/os.h"
#include "support/temp_dir.h"

namespace veskfs {
namespace {

using FileSystemPtr = std::unique_ptr<IFileSystem>;
using EnumPtr = std::unique_ptr<IFileEnum>;
using Names = std::set<std::string>;

// Takes over an array the enumerator handed out.
std::string Take(char* array) {
  std::string text(array);
  delete[] array;
  return text;
}

// What a whole walk handed out. Entries are sets: the order is the OS's.
struct Walk {
  Names names;
  Names fullNames;
  Names directories;  // full names of the entries that IsDirectory called one
};

Walk WalkToTheEnd(IFileEnum& e) {
  Walk walk;
  for (int step = 0; e.MoveNext(); ++step) {
    if (step == 1000) {
      ADD_FAILURE() << "the walk does not end";
      break;
    }
    char* name = nullptr;
    char* fullName = nullptr;
    if (!e.GetName(&name) || !e.GetFullName(&fullName)) {
      ADD_FAILURE() << "no name on an entry";
      delete[] name;
      continue;
    }
    const std::string full = Take(fullName);
    EXPECT_TRUE(walk.names.insert(Take(name)).second) << "listed twice: " << full;
    walk.fullNames.insert(full);
    if (e.IsDirectory()) walk.directories.insert(full);
  }
  return walk;
}

// Counts the platform calls an enumerator makes; the searches themselves are
// the OS's.
struct Counts {
  int findFirst = 0;
  int findNext = 0;
  int findClose = 0;
  int closeOfNoSearch = 0;
  int attributes = 0;
};
Counts gCounts;

platform::FindHandle CountingFindFirst(const char* directory, const char* prefix,
                                       platform::FindRecord* record) {
  ++gCounts.findFirst;
  return platform::DefaultCalls().findFirst(directory, prefix, record);
}
bool CountingFindNext(platform::FindHandle handle, platform::FindRecord* record) {
  ++gCounts.findNext;
  return platform::DefaultCalls().findNext(handle, record);
}
ErrorCode CountingFindClose(platform::FindHandle handle) {
  ++gCounts.findClose;
  if (handle == platform::kNoSearch) {
    ++gCounts.closeOfNoSearch;
    return ErrorCode::kBadArgument;
  }
  return platform::DefaultCalls().findClose(handle);
}
ErrorCode CountingPathType(const platform::PathUnit* path, FileType* type) {
  ++gCounts.attributes;
  return platform::DefaultCalls().pathType(path, type);
}

// Root of the worked example: a.txt, docs/x.txt, docs/img/, docs-old.txt.
class NativeFileEnumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.WriteFile("a.txt", "a");
    tmp_.WriteFile("docs/x.txt", "x");
    tmp_.MakeDir("docs/img");
    tmp_.WriteFile("docs-old.txt", "o");
    fs_.reset(OpenNativeBackend(tmp_.path().c_str()));
    ASSERT_NE(fs_, nullptr);
    gCounts = Counts();
    platform::Syscalls& os = platform::Calls();
    os.findFirst = CountingFindFirst;
    os.findNext = CountingFindNext;
    os.findClose = CountingFindClose;
    os.pathType = CountingPathType;
  }
  void TearDown() override {
    platform::Calls() = platform::DefaultCalls();
    EXPECT_EQ(gCounts.closeOfNoSearch, 0) << "a search that never started was closed";
  }

  EnumPtr Create(const char* relative) const { return EnumPtr(fs_->CreateEnum(relative)); }

  test::TempDir tmp_;
  FileSystemPtr fs_;
};

TEST_F(NativeFileEnumTest, RelativePathSelectsWhatIsWalked) {
  const struct {
    const char* relative;
    Names names;
    Names fullNames;  // directories end in '/'
  } cases[] = {
      {"", {"a.txt", "docs", "docs-old.txt"}, {"a.txt", "docs/", "docs-old.txt"}},
      {"docs/", {"x.txt", "img"}, {"docs/x.txt", "docs/img/"}},
      // Without its '/', the path names the start of entries of its parent.
      {"docs", {"docs", "docs-old.txt"}, {"docsdocs/", "docsdocs-old.txt"}},
      {"docs/img/", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("relative path '") + c.relative + "'");
    EnumPtr e = Create(c.relative);
    ASSERT_NE(e, nullptr);
    const Walk walk = WalkToTheEnd(*e);
    EXPECT_EQ(walk.names, c.names);
    EXPECT_EQ(walk.fullNames, c.fullNames);
    Names directories;
    for (const std::string& full : c.fullNames)
      if (full.back() == '/') directories.insert(full);
    EXPECT_EQ(walk.directories, directories);
  }
}

TEST_F(NativeFileEnumTest, NoEnumeratorUnlessTheJoinedPathIsADirectory) {
  for (const char* relative : {"a.txt", "a.txt/", "missing/", "missing", "docs/x.txt"}) {
    SCOPED_TRACE(relative);
    EXPECT_EQ(Create(relative), nullptr);
  }
}

TEST_F(NativeFileEnumTest, DirectoryWithOnlyDotEntriesEndsAtOnce) {
  EnumPtr e = Create("docs/img/");
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->MoveNext());
  char canary = 0;
  char* out = &canary;
  EXPECT_FALSE(e->GetName(&out));
  EXPECT_FALSE(e->GetFullName(&out));
  EXPECT_EQ(out, &canary);
  EXPECT_FALSE(e->IsDirectory());
  EXPECT_FALSE(e->MoveNext());
}

// Before the first entry, after Reset and after the end, no accessor answers
// and none writes through its out pointer. The directory's one entry is itself
// a directory, so an answer from a stale record would show.
TEST_F(NativeFileEnumTest, AccessorsAnswerOnlyOnAnEntry) {
  tmp_.MakeDir("one/sub");
  EnumPtr e = Create("one/");
  ASSERT_NE(e, nullptr);
  auto expectNoAnswer = [&](const char* state) {
    SCOPED_TRACE(state);
    char canary = 0;
    char* out = &canary;
    EXPECT_FALSE(e->GetName(&out));
    EXPECT_FALSE(e->GetFullName(&out));
    EXPECT_EQ(out, &canary);
    EXPECT_FALSE(e->IsDirectory());
  };
  expectNoAnswer("before the first entry");
  ASSERT_TRUE(e->MoveNext());
  EXPECT_TRUE(e->IsDirectory());
  EXPECT_FALSE(e->GetName(nullptr));
  EXPECT_FALSE(e->GetFullName(nullptr));
  e->Reset();
  expectNoAnswer("after Reset");
  ASSERT_TRUE(e->MoveNext());
  EXPECT_FALSE(e->MoveNext());
  expectNoAnswer("after the end");
}

TEST_F(NativeFileEnumTest, ResetStartsTheWalkAgain) {
  EnumPtr e = Create("");
  ASSERT_NE(e, nullptr);
  const Walk first = WalkToTheEnd(*e);
  EXPECT_FALSE(e->MoveNext());
  e->Reset();
  EXPECT_EQ(WalkToTheEnd(*e).fullNames, first.fullNames);
  // From the middle of a walk, too.
  e->Reset();
  ASSERT_TRUE(e->MoveNext());
  e->Reset();
  EXPECT_EQ(WalkToTheEnd(*e).fullNames, first.fullNames);
}

// One search a walk: one first step, then next steps until the end, and no
// call at all once the walk has ended. Reset closes the search it ends, and so
// does destruction. The walk asks for no entry's attributes.
TEST_F(NativeFileEnumTest, PlatformCallsOfAWalk) {
  EnumPtr e = Create("");
  ASSERT_NE(e, nullptr);
  gCounts = Counts();
  const Walk walk = WalkToTheEnd(*e);
  ASSERT_EQ(walk.names.size(), 3u);
  EXPECT_EQ(gCounts.findFirst, 1);
  // Every entry after the first, "." and ".." where the OS lists them, and the
  // step that found nothing.
  EXPECT_GE(gCounts.findNext, 3);
  EXPECT_LE(gCounts.findNext, 5);
  EXPECT_EQ(gCounts.attributes, 0);
  EXPECT_EQ(gCounts.findClose, 0) << "the search stays open until Reset";

  const Counts atTheEnd = gCounts;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(e->MoveNext());
  EXPECT_EQ(gCounts.findFirst, atTheEnd.findFirst);
  EXPECT_EQ(gCounts.findNext, atTheEnd.findNext);

  e->Reset();
  EXPECT_EQ(gCounts.findClose, 1);
  e->Reset();
  EXPECT_EQ(gCounts.findClose, 1) << "no search is open after Reset";
  ASSERT_TRUE(e->MoveNext());
  EXPECT_EQ(gCounts.findFirst, 2);
  e.reset();
  EXPECT_EQ(gCounts.findClose, 2);
}

// A search the platform lists in a chosen order, so that "." and ".." can stand
// anywhere, the last place included.
std::vector<std::pair<std::string, bool>> gScript;  // name, is a directory
size_t gScriptAt = 0;
constexpr platform::FindHandle kScripted = 42;

bool ScriptedStep(platform::FindRecord* record) {
  if (gScriptAt == gScript.size()) return false;
  const auto& [name, isDirectory] = gScript[gScriptAt++];
  std::strcpy(record->text, name.c_str());
  record->name = record->text;
  record->nameBytes = static_cast<uint32_t>(name.size());
  record->isDirectory = isDirectory;
  return true;
}
platform::FindHandle ScriptedFindFirst(const char*, const char*, platform::FindRecord* record) {
  ++gCounts.findFirst;
  gScriptAt = 0;
  return ScriptedStep(record) ? kScripted : platform::kNoSearch;
}
bool ScriptedFindNext(platform::FindHandle handle, platform::FindRecord* record) {
  ++gCounts.findNext;
  EXPECT_EQ(handle, kScripted);
  return ScriptedStep(record);
}
ErrorCode ScriptedFindClose(platform::FindHandle handle) {
  ++gCounts.findClose;
  EXPECT_EQ(handle, kScripted);
  return ErrorCode::kNone;
}

TEST_F(NativeFileEnumTest, DotEntriesAreSkippedWhereverTheyStand) {
  const std::pair<std::string, bool> a{"a", false}, b{"b", true}, dot{".", true}, dots{"..", true};
  const struct {
    const char* label;
    std::vector<std::pair<std::string, bool>> script;
    Names fullNames;
  } cases[] = {
      {"first", {dot, dots, a, b}, {"docs/a", "docs/b/"}},
      {"between", {a, dot, b, dots}, {"docs/a", "docs/b/"}},
      {"last", {a, b, dots, dot}, {"docs/a", "docs/b/"}},
      {"alone", {dot, dots}, {}},
      // Equal means equal bytes: Windows' lstrcmpA compares by locale, where
      // some characters weigh nothing (".\xAD", a soft hyphen in code page
      // 1252, against ".").
      {"look-alikes",
       {{".\xAD", false}, dot, {"..\xAD", true}, {".\xC2\xAD", false}, dots},
       {"docs/.\xAD", "docs/..\xAD/", "docs/.\xC2\xAD"}},
  };
  EnumPtr e = Create("docs/");
  ASSERT_NE(e, nullptr);
  platform::Syscalls& os = platform::Calls();
  os.findFirst = ScriptedFindFirst;
  os.findNext = ScriptedFindNext;
  os.findClose = ScriptedFindClose;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    gScript = c.script;
    e->Reset();
    gCounts = Counts();
    EXPECT_EQ(WalkToTheEnd(*e).fullNames, c.fullNames);
    // Each listed entry read once, and one step that found nothing.
    EXPECT_EQ(gCounts.findFirst + gCounts.findNext, static_cast<int>(c.script.size()) + 1);
  }
  e.reset();
  platform::Calls() = platform::DefaultCalls();
}

// A search that cannot start ends the walk with no search open; the next walk,
// after Reset, tries again.
TEST_F(NativeFileEnumTest, SearchThatCannotStartIsTriedAgainAfterReset) {
  tmp_.MakeDir("gone");
  EnumPtr e = Create("gone/");
  ASSERT_NE(e, nullptr);
  std::filesystem::remove(test::U8(tmp_ / "gone"));
  gCounts = Counts();
  EXPECT_FALSE(e->MoveNext());
  EXPECT_EQ(gCounts.findFirst, 1);
  char canary = 0;
  char* out = &canary;
  EXPECT_FALSE(e->GetName(&out));
  EXPECT_EQ(out, &canary);
  EXPECT_FALSE(e->MoveNext());
  EXPECT_EQ(gCounts.findFirst + gCounts.findNext, 1) << "a finished walk calls nothing";

  tmp_.WriteFile("gone/back.txt", "b");
  EXPECT_FALSE(e->MoveNext()) << "only Reset starts a new walk";
  e->Reset();
  const Walk walk = WalkToTheEnd(*e);
  EXPECT_EQ(walk.fullNames, (Names{"gone/back.txt"}));
  EXPECT_EQ(gCounts.findFirst, 2);
}

TEST_F(NativeFileEnumTest, EveryNameCallGivesANewArray) {
  EnumPtr e = Create("docs/");
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->MoveNext());
  using Getter = bool (IFileEnum::*)(char**);
  for (Getter get : {&IFileEnum::GetName, &IFileEnum::GetFullName}) {
    char* first = nullptr;
    char* second = nullptr;
    ASSERT_TRUE(((*e).*get)(&first));
    ASSERT_TRUE(((*e).*get)(&second));
    EXPECT_NE(first, second);
    EXPECT_STREQ(first, second);
    delete[] first;
    delete[] second;
  }
}

// The enumerator keeps copies of its paths: it walks on after the file system
// that made it has gone, and two enumerators of one directory do not meet.
TEST_F(NativeFileEnumTest, EnumeratorsStandAlone) {
  EnumPtr outer = Create("docs/");
  EnumPtr inner = Create("docs/");
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  fs_.reset();
  const Names expected{"docs/x.txt", "docs/img/"};
  Names outerNames;
  while (outer->MoveNext()) {
    char* name = nullptr;
    ASSERT_TRUE(outer->GetFullName(&name));
    outerNames.insert(Take(name));
    inner->Reset();
    EXPECT_EQ(WalkToTheEnd(*inner).fullNames, expected);
  }
  EXPECT_EQ(outerNames, expected);
}

// The POSIX search is told an entry's kind by the directory itself, except for
// a link, which it follows as the attribute query does.
TEST_F(NativeFileEnumTest, LinkToADirectoryIsADirectory) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need privileges on Windows";
#else
  namespace fs = std::filesystem;
  tmp_.MakeDir("links");
  fs::create_directory_symlink(tmp_ / "docs", tmp_ / "links/to-dir");
  fs::create_symlink(tmp_ / "a.txt", tmp_ / "links/to-file");
  fs::create_symlink(tmp_ / "gone", tmp_ / "links/dangling");
  EnumPtr e = Create("links/");
  ASSERT_NE(e, nullptr);
  const Walk walk = WalkToTheEnd(*e);
  EXPECT_EQ(walk.fullNames, (Names{"links/to-dir/", "links/to-file", "links/dangling"}));
  EXPECT_EQ(walk.directories, (Names{"links/to-dir/"}));
  // And the link's full name walks what it points to.
  EnumPtr through = Create("links/to-dir/");
  ASSERT_NE(through, nullptr);
  EXPECT_EQ(WalkToTheEnd(*through).names, (Names{"x.txt", "img"}));
#endif
}

}  // namespace
}  // namespace veskfs
