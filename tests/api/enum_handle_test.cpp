// Enumeration handles: which directory each way of making one walks, the entry
// functions and their failure values, names handed to the host and given back
// with veskfsFreeName, and how a handle relates to its directory handle.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "api/api_helpers.h"

namespace veskfs::test {
namespace {

struct EnumCloser {
  void operator()(veskfsEnumHandle* e) const { veskfsCloseEnum(e); }
};
using EnumPtr = std::unique_ptr<veskfsEnumHandle, EnumCloser>;
using Names = std::set<std::string>;

// Takes over a name the library handed out, giving it back the host's way.
std::string Take(char* name) {
  std::string text(name);
  veskfsFreeName(name);
  return text;
}

std::string FullName(veskfsEnumHandle* e) {
  char* name = nullptr;
  if (!veskfsGetFullName(e, &name)) {
    ADD_FAILURE() << "no full name on an entry";
    return std::string();
  }
  return Take(name);
}

// The full names of a walk to its end (a set: the order is the OS's). A
// directory's ends in '/', a file's does not, and IsDirectory agrees.
Names FullNames(veskfsEnumHandle* e) {
  Names names;
  for (int step = 0; veskfsMoveNext(e); ++step) {
    if (step == 1000) {
      ADD_FAILURE() << "the walk does not end";
      break;
    }
    const std::string full = FullName(e);
    EXPECT_EQ(veskfsIsDirectory(e) != 0, !full.empty() && full.back() == '/') << full;
    EXPECT_EQ(full.find("//"), std::string::npos) << full;
    EXPECT_TRUE(names.insert(full).second) << "listed twice: " << full;
  }
  return names;
}

// A host directory holding a.txt, docs/x.txt, docs/img/ and docs-old.txt.
class EnumHandle : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.WriteFile("a.txt", "text of a");
    tmp_.WriteFile("docs/x.txt", "text of x");
    tmp_.MakeDir("docs/img");
    tmp_.WriteFile("docs-old.txt", "old text");
    dir_ = OpenDir(tmp_.path());
    ASSERT_NE(dir_, nullptr);
  }

  EnumPtr Create(const std::string& path) const { return EnumPtr(veskfsCreateEnum(path.c_str())); }
  EnumPtr Indir(const char* path) const { return EnumPtr(veskfsCreateEnumIndir(dir_.get(), path)); }

  TempDir tmp_;
  DirPtr dir_;
};

TEST_F(EnumHandle, EachWayInWalksItsDirectory) {
  const Names inDocs{"x.txt", "img/"};
  const struct {
    const char* label;
    EnumPtr handle;
    bool ownsDir;
    Names fullNames;
  } cases[] = {
      {"by path, docs/", Create(tmp_ / "docs/"), true, inDocs},
      {"by path, docs\\", Create(Backslashed(tmp_ / "docs/")), true, inDocs},
      // Split at the last '/': the name part is the start of entries of the
      // directory part.
      {"by path, docs", Create(tmp_ / "docs"), true, {"docsdocs/", "docsdocs-old.txt"}},
      {"in dir, empty path", Indir(""), false, {"a.txt", "docs/", "docs-old.txt"}},
      {"in dir, docs/", Indir("docs/"), false, {"docs/x.txt", "docs/img/"}},
      {"in dir, docs\\", Indir("docs\\"), false, {"docs/x.txt", "docs/img/"}},
      {"in dir, docs\\img\\", Indir("docs\\img\\"), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(c.handle, nullptr);
    ASSERT_NE(c.handle->enumerator, nullptr);
    EXPECT_EQ(c.handle->file, nullptr);
    EXPECT_EQ(c.handle->ownsDir, c.ownsDir);
    if (!c.ownsDir) {
      EXPECT_EQ(c.handle->dir, dir_.get());
    }
    EXPECT_EQ(FullNames(c.handle.get()), c.fullNames);
  }
}

// With an empty relative path a full name is the bare name, with '/' after a
// directory's.
TEST_F(EnumHandle, FullNamesOfTheTopAreTheNames) {
  EnumPtr e = Indir("");
  ASSERT_NE(e, nullptr);
  int entries = 0;
  while (veskfsMoveNext(e.get())) {
    ++entries;
    char* name = nullptr;
    ASSERT_TRUE(veskfsGetName(e.get(), &name));
    const std::string bare = Take(name);
    EXPECT_EQ(FullName(e.get()), veskfsIsDirectory(e.get()) ? bare + "/" : bare);
  }
  EXPECT_EQ(entries, 3);
}

TEST_F(EnumHandle, NoHandleForWhatIsNotADirectory) {
  for (const std::string& path : {tmp_ / "a.txt", tmp_ / "a.txt/", tmp_ / "missing/",
                                  tmp_ / "missing/deeper/", tmp_ / "docs/x.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Create(path), nullptr);
  }
  EXPECT_EQ(veskfsCreateEnum(nullptr), nullptr);
  EXPECT_EQ(veskfsCreateEnum(""), nullptr);
  for (const char* path : {"a.txt", "missing/", "docs/x.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Indir(path), nullptr);
  }
  EXPECT_EQ(veskfsCreateEnumIndir(dir_.get(), nullptr), nullptr);
  EXPECT_EQ(veskfsCreateEnumIndir(nullptr, ""), nullptr);
  veskfsDirHandle noBackend;
  EXPECT_EQ(veskfsCreateEnumIndir(&noBackend, ""), nullptr);
}

// The relative path reaches the file system normalised (its full names start
// with the '/' form); an empty one is the directory itself.
TEST_F(EnumHandle, GetsTheNormalisedPath) {
  tmp_.WriteFile("docs/img/p.png", "p");
  struct Case {
    const char* path;
    Names listed;
  };
  const Case cases[] = {
      {"", {"a.txt", "docs/", "docs-old.txt"}},
      {"docs\\", {"docs/x.txt", "docs/img/"}},
      {"docs\\img/", {"docs/img/p.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EnumPtr e = Indir(c.path);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(FullNames(e.get()), c.listed);
  }
}

TEST(EnumHandleFunctions, GiveFailureValuesWithoutAnEnumerator) {
  veskfsHandle noEnum;  // a record with no enumerator, as a file handle's is
  for (veskfsEnumHandle* h : {static_cast<veskfsEnumHandle*>(nullptr), &noEnum}) {
    SCOPED_TRACE(h == nullptr ? "null handle" : "record without enumerator");
    char canary = 0;
    char* out = &canary;
    EXPECT_EQ(veskfsMoveNext(h), 0);
    EXPECT_EQ(veskfsGetName(h, &out), 0);
    EXPECT_EQ(veskfsGetFullName(h, &out), 0);
    EXPECT_EQ(out, &canary);
    EXPECT_EQ(veskfsIsDirectory(h), 0);
    veskfsReset(h);
  }
  veskfsCloseEnum(nullptr);
  veskfsFreeName(nullptr);
}

// Outside an entry (before the first, after Reset, after the end) the name
// functions say no and leave the host's pointer alone; on an entry they refuse
// a null out pointer. The one entry is a directory, so a stale answer shows.
TEST_F(EnumHandle, EntryFunctionsAnswerOnlyOnAnEntry) {
  tmp_.MakeDir("one/sub");
  EnumPtr e = Indir("one/");
  ASSERT_NE(e, nullptr);
  auto expectNoAnswer = [&](const char* state) {
    SCOPED_TRACE(state);
    char canary = 0;
    char* out = &canary;
    EXPECT_EQ(veskfsGetName(e.get(), &out), 0);
    EXPECT_EQ(veskfsGetFullName(e.get(), &out), 0);
    EXPECT_EQ(out, &canary);
    EXPECT_EQ(veskfsIsDirectory(e.get()), 0);
  };
  expectNoAnswer("before the first entry");
  ASSERT_EQ(veskfsMoveNext(e.get()), 1);
  EXPECT_EQ(veskfsIsDirectory(e.get()), 1);
  EXPECT_EQ(veskfsGetName(e.get(), nullptr), 0);
  EXPECT_EQ(veskfsGetFullName(e.get(), nullptr), 0);
  veskfsReset(e.get());
  expectNoAnswer("after Reset");
  ASSERT_EQ(veskfsMoveNext(e.get()), 1);
  EXPECT_EQ(FullName(e.get()), "one/sub/");
  EXPECT_EQ(veskfsMoveNext(e.get()), 0);
  expectNoAnswer("after the end");
  EXPECT_EQ(veskfsMoveNext(e.get()), 0) << "a finished walk stays finished";
  expectNoAnswer("still after the end");
}

TEST_F(EnumHandle, ResetWalksTheSameEntriesAgain) {
  EnumPtr e = Create(tmp_ / "docs/");
  ASSERT_NE(e, nullptr);
  const Names first = FullNames(e.get());
  EXPECT_EQ(first, (Names{"x.txt", "img/"}));
  veskfsReset(e.get());
  EXPECT_EQ(FullNames(e.get()), first);
}

TEST_F(EnumHandle, EveryNameIsANewArray) {
  EnumPtr e = Indir("docs/");
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(veskfsMoveNext(e.get()));
  for (auto get : {veskfsGetName, veskfsGetFullName}) {
    char* first = nullptr;
    char* second = nullptr;
    ASSERT_TRUE(get(e.get(), &first));
    ASSERT_TRUE(get(e.get(), &second));
    EXPECT_NE(first, second);
    EXPECT_STREQ(first, second);
    veskfsFreeName(first);
    veskfsFreeName(second);
  }
}

// Names handed out in arrays that earlier names were given back in: each name
// whole, whatever the earlier ones' lengths were and whatever the host wrote
// into them (here every byte it owns, its NUL included) before giving them back.
TEST_F(EnumHandle, NamesComeWholeInArraysGivenBackBefore) {
  Names files, fulls;
  for (const size_t length : {1, 2, 62, 63, 64, 65, 120}) {
    std::string name(length, static_cast<char>('a' + length % 26));
    tmp_.WriteFile("lengths/" + name, "");
    files.insert(name);
    fulls.insert("lengths/" + name);
  }
  tmp_.MakeDir("lengths/" + std::string(70, 'd'));
  files.insert(std::string(70, 'd'));
  fulls.insert("lengths/" + std::string(70, 'd') + "/");
  const auto scribbled = [](char* name) {
    std::string text(name);
    std::memset(name, 'x', text.size() + 1);
    veskfsFreeName(name);
    return text;
  };
  EnumPtr e = Indir("lengths/");
  ASSERT_NE(e, nullptr);
  for (int walk = 0; walk < 2; ++walk) {
    SCOPED_TRACE(walk);
    Names seenNames, seenFulls;
    while (veskfsMoveNext(e.get())) {
      // Two names out at once, given back in the other order.
      char* name = nullptr;
      char* full = nullptr;
      ASSERT_TRUE(veskfsGetName(e.get(), &name));
      ASSERT_TRUE(veskfsGetFullName(e.get(), &full));
      seenFulls.insert(scribbled(full));
      seenNames.insert(scribbled(name));
    }
    EXPECT_EQ(seenNames, files);
    EXPECT_EQ(seenFulls, fulls);
    veskfsReset(e.get());
  }
}

// A name is the host's: it may release it with delete[] instead of
// veskfsFreeName, a name given back before included.
TEST_F(EnumHandle, TheHostMayDeleteANameItself) {
  EnumPtr e = Indir("docs/");
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(veskfsMoveNext(e.get()));
  for (int i = 0; i < 3; ++i) {
    char* name = nullptr;
    ASSERT_TRUE(veskfsGetName(e.get(), &name));
    char* full = nullptr;
    ASSERT_TRUE(veskfsGetFullName(e.get(), &full));
    EXPECT_EQ(std::string(full),
              "docs/" + std::string(name) + (veskfsIsDirectory(e.get()) ? "/" : ""));
    veskfsFreeName(full);
    delete[] name;
  }
}

// A host walks a whole tree from one directory handle: a file's full name opens
// the file there, a directory's full name walks the directory.
TEST_F(EnumHandle, FullNamesReachTheirEntriesInTheSameDirectoryHandle) {
  tmp_.WriteFile("docs/img/pic.bin", "picture");
  Names seen;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    const std::string relative = pending.back();
    pending.pop_back();
    EnumPtr e = Indir(relative.c_str());
    ASSERT_NE(e, nullptr) << relative;
    while (veskfsMoveNext(e.get())) {
      const std::string full = FullName(e.get());
      ASSERT_EQ(full.compare(0, relative.size(), relative), 0) << full;
      seen.insert(full);
      if (veskfsIsDirectory(e.get())) {
        pending.push_back(full);
        continue;
      }
      FilePtr file(veskfsCreateFileIndir(dir_.get(), full.c_str(), 0));
      ASSERT_NE(file, nullptr) << full;
      std::string content(64, '\0');
      content.resize(veskfsRead(file.get(), &content[0], 64));
      EXPECT_EQ(content, tmp_.ReadFile(full)) << full;
    }
  }
  EXPECT_EQ(seen, (Names{"a.txt", "docs/", "docs/x.txt", "docs/img/", "docs/img/pic.bin",
                         "docs-old.txt"}));
}

// The enumeration keeps nothing of the directory handle it was made in.
TEST_F(EnumHandle, OutlivesItsDirectoryHandle) {
  EnumPtr e = Indir("docs/");
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(veskfsMoveNext(e.get()));
  veskfsReset(e.get());
  dir_.reset();
  EXPECT_EQ(FullNames(e.get()), (Names{"docs/x.txt", "docs/img/"}));
}

TEST_F(EnumHandle, ClosingLeavesTheHostsDirectoryHandleUsable) {
  Indir("docs/").reset();
  veskfsBool exists = 0;
  EXPECT_TRUE(veskfsIsDirectoryExist(dir_.get(), "docs", &exists));
  EXPECT_EQ(exists, 1);
  EnumPtr again = Indir("");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(FullNames(again.get()).size(), 3u);
}

}  // namespace
}  // namespace veskfs::test
