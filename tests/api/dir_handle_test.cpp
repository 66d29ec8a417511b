// Directory handles: what opens, what the record keeps, and how the
// per-directory functions take their arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/api_helpers.h"
#include "fs/native/native_file_system.h"
#include "os/os_path.h"
#include "support/replaced_call.h"

namespace veskfs::test {
namespace {

// A refused open must return null and leave the disk as it was, so the test compares the directory
// listing from before the opens with the one after them.
TEST(OpenDir, RefusesWhatIsNotAnExistingDirectory) {
  TempDir tmp;
  tmp.WriteFile("file.txt", "x");
  const std::string before = tmp.Listing();

  EXPECT_EQ(veskfsOpenDir(nullptr), nullptr);
  // A trailing slash or colon must not rescue a bad path: the missing name is refused in all three
  // spellings, and the regular file both with and without the colon.
  const std::string refused[] = {
      "", tmp / "missing", tmp / "missing/", tmp / "missing:", tmp / "file.txt", tmp / "file.txt:",
  };
  for (const std::string& path : refused) {
    DirPtr dir = OpenDir(path);
    EXPECT_EQ(dir, nullptr) << "'" << path << "'";
  }
  // Closing null has no result to check; the call only has to return without crashing.
  veskfsCloseDir(nullptr);
  EXPECT_EQ(tmp.Listing(), before) << "a refused path must not be created";
}

TEST(OpenDir, KeepsThePathWithSlashesNormalisedAndRootsTheBackendThere) {
  TempDir tmp;
  tmp.WriteFile("a/b/inside.txt", "x");
  struct Case {
    std::string given, kept;
  };
  const Case cases[] = {
      {tmp / "a/b", tmp / "a/b"},
      {Backslashed(tmp / "a/b"), tmp / "a/b"},
      {tmp / "a/b/", tmp / "a/b/"},
      {tmp / "a/b:", tmp / "a/b:"},
      {Backslashed(tmp / "a/b") + ":", tmp / "a/b:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    DirPtr dir = OpenDir(c.given);
    ASSERT_NE(dir, nullptr);
    EXPECT_NE(dir->fs, nullptr);
    EXPECT_EQ(dir->path, c.kept);
    veskfsBool exists = 0;
    EXPECT_TRUE(veskfsIsFileExist(dir.get(), "inside.txt", &exists));
    EXPECT_EQ(exists, 1) << "the backend is rooted at a/b";
  }
}

// The paths the OS is asked about (types and stats), as UTF-8, recorded while
// an AskedPaths lives; the OS answers as it would.
std::vector<std::string> gAsked;
ErrorCode RecordingPathType(const platform::PathUnit* path, FileType* type) {
  PathString text;
  OsToUtf8(path, std::char_traits<platform::PathUnit>::length(path), text);
  gAsked.push_back(text);
  return platform::DefaultCalls().pathType(path, type);
}
ErrorCode RecordingStatPath(const platform::PathUnit* path, FileInfo* info) {
  PathString text;
  OsToUtf8(path, std::char_traits<platform::PathUnit>::length(path), text);
  gAsked.push_back(text);
  return platform::DefaultCalls().statPath(path, info);
}
struct AskedPaths {
  AskedPaths() { gAsked.clear(); }
  ~AskedPaths() { gAsked.clear(); }
  const ReplacedCall<decltype(platform::Syscalls::pathType)> types{&platform::Syscalls::pathType,
                                                                   RecordingPathType};
  const ReplacedCall<decltype(platform::Syscalls::statPath)> stats{&platform::Syscalls::statPath,
                                                                   RecordingStatPath};
};

// Every per-directory function, reduced to one shape: the path under test goes
// into the slot named, any other path slot gets "x".
struct DirCall {
  // Used only as the trace label that tells which entry failed.
  const char* name;
  // False for the two transaction calls, whose lambdas ignore the path. Given a null path and a
  // usable handle, they would reach the backend and succeed, so the null path check has to skip
  // them.
  bool takesPath;
  // The last argument is the exists pointer. Only the two existence entries pass it on; the other
  // lambdas drop it.
  std::function<veskfsBool(veskfsDirHandle*, const char*, veskfsBool*)> call;
};

// Built once on first use and returned by reference. Functions with two paths have two entries, so
// each slot can be given null while the other holds a valid "x". A per-directory function added to
// the API is covered by the refusal test only once it is listed here.
const std::vector<DirCall>& AllDirCalls() {
  static const std::vector<DirCall> calls = {
      {"IsFileExist", true,
       [](veskfsDirHandle* d, const char* p, veskfsBool* e) { return veskfsIsFileExist(d, p, e); }},
      {"IsDirectoryExist", true,
       [](veskfsDirHandle* d, const char* p, veskfsBool* e) {
         return veskfsIsDirectoryExist(d, p, e);
       }},
      {"DeleteDirectory", true,
       [](veskfsDirHandle* d, const char* p, veskfsBool*) { return veskfsDeleteDirectory(d, p); }},
      {"DeleteFile", true,
       [](veskfsDirHandle* d, const char* p, veskfsBool*) { return veskfsDeleteFile(d, p); }},
      {"RenameFile from", true,
       [](veskfsDirHandle* d, const char* p, veskfsBool*) { return veskfsRenameFile(d, p, "x"); }},
      {"RenameFile to", true,
       [](veskfsDirHandle* d, const char* p, veskfsBool*) { return veskfsRenameFile(d, "x", p); }},
      {"CopyFile from", true,
       [](veskfsDirHandle* d, const char* p, veskfsBool*) { return veskfsCopyFile(d, p, "x", 0); }},
      {"CopyFile to", true,
       [](veskfsDirHandle* d, const char* p, veskfsBool*) { return veskfsCopyFile(d, "x", p, 0); }},
      {"MoveFile from", true,
       [](veskfsDirHandle* d, const char* p, veskfsBool*) { return veskfsMoveFile(d, p, "x", 0); }},
      {"MoveFile to", true,
       [](veskfsDirHandle* d, const char* p, veskfsBool*) { return veskfsMoveFile(d, "x", p, 0); }},
      {"BeginTrans", false,
       [](veskfsDirHandle* d, const char*, veskfsBool*) { return veskfsBeginTrans(d); }},
      {"CommitTrans", false,
       [](veskfsDirHandle* d, const char*, veskfsBool*) { return veskfsCommitTrans(d); }},
  };
  return calls;
}

// "a" exists, so a bad argument that slipped through to the file system
// would show as a true result, a changed *exists or another reason.
TEST(DirFunctions, RefuseBadArgumentsFirst) {
  TempDir tmp;
  tmp.WriteFile("a", "x");
  DirPtr good = OpenDir(tmp.path());
  ASSERT_NE(good, nullptr);
  veskfsDirHandle noBackend;
  const AskedPaths asked;
  for (const DirCall& c : AllDirCalls()) {
    SCOPED_TRACE(c.name);
    veskfsBool exists = 7;
    veskfsClearError();
    EXPECT_FALSE(c.call(nullptr, "a", &exists)) << "null dir";
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
    veskfsClearError();
    EXPECT_FALSE(c.call(&noBackend, "a", &exists)) << "dir without backend";
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
    if (c.takesPath) {
      veskfsClearError();
      EXPECT_FALSE(c.call(good.get(), nullptr, &exists)) << "null path";
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
    }
    EXPECT_EQ(exists, 7) << "*exists must stay as it was";
  }
  EXPECT_TRUE(gAsked.empty()) << "a refused call asks the OS nothing, first: " << gAsked.front();
  EXPECT_EQ(tmp.Listing(), "a\n");
}

// Each question of a directory handle asks the OS once, of the directory's
// path joined to the relative path with its '\' taken as '/'; the host's
// text stays as it was.
TEST(DirFunctions, AskTheOsOnceOfTheNormalisedFullPath) {
  TempDir tmp;
  tmp.WriteFile("a/b/c", "x");
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  const std::string expected = NormalizedCopy(tmp.path().c_str()) + "/a/b/c";
  char text[] = "a\\b/c";
  veskfsBool exists = 0;
  veskfsInfo info{};
  const std::vector<std::pair<const char*, std::function<veskfsBool()>>> calls = {
      {"IsFileExist", [&] { return veskfsIsFileExist(dir.get(), text, &exists); }},
      {"IsDirectoryExist", [&] { return veskfsIsDirectoryExist(dir.get(), text, &exists); }},
      {"Stat", [&] { return veskfsStat(dir.get(), text, &info); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    const AskedPaths asked;
    EXPECT_TRUE(call());
    EXPECT_EQ(gAsked, std::vector<std::string>{expected});
  }
  EXPECT_STREQ(text, "a\\b/c");
}

// The file system has nowhere to put its answer and gives none.
TEST(DirFunctions, NullExistsPointerIsDeclined) {
  TempDir tmp;
  tmp.WriteFile("file.txt", "x");
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  veskfsClearError();
  EXPECT_FALSE(veskfsIsFileExist(dir.get(), "file.txt", nullptr));
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  veskfsClearError();
  EXPECT_FALSE(veskfsIsDirectoryExist(dir.get(), "", nullptr));
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
}

TEST(DirFunctions, NativeBackendTellsFilesFromDirectories) {
  TempDir tmp;
  tmp.WriteFile("file.txt", "x");
  tmp.WriteFile("sub/inner.txt", "y");
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  struct Case {
    const char* path;
    veskfsBool isFile, isDirectory;
  };
  const Case cases[] = {
      {"file.txt", 1, 0}, {"sub\\inner.txt", 1, 0}, {"sub", 0, 1},
      {"sub/", 0, 1},     {"sub\\", 0, 1},          {"", 0, 1},  // "" is the directory itself
      {"missing", 0, 0},  {"sub/missing", 0, 0},    {"missing/inner.txt", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.path + "'");
    veskfsBool exists = 7;
    EXPECT_TRUE(veskfsIsFileExist(dir.get(), c.path, &exists));
    EXPECT_EQ(exists, c.isFile);
    exists = 7;
    EXPECT_TRUE(veskfsIsDirectoryExist(dir.get(), c.path, &exists));
    EXPECT_EQ(exists, c.isDirectory);
    veskfsInfo info{};
    EXPECT_TRUE(veskfsStat(dir.get(), c.path, &info));
    EXPECT_EQ(info.type, c.isFile        ? VESKFS_TYPE_FILE
                         : c.isDirectory ? VESKFS_TYPE_DIRECTORY
                                         : VESKFS_TYPE_MISSING);
  }
  // '\' is taken as '/' in a copy: the host's text comes back as it went in.
  char text[] = "sub\\inner.txt";
  veskfsBool exists = 0;
  EXPECT_TRUE(veskfsIsFileExist(dir.get(), text, &exists));
  EXPECT_TRUE(veskfsIsDirectoryExist(dir.get(), text, &exists));
  veskfsInfo info{};
  EXPECT_TRUE(veskfsStat(dir.get(), text, &info));
  EXPECT_STREQ(text, "sub\\inner.txt");
}

// A relative path of length bytes: directories of 99 bytes, then a file name
// starting with 'f'.
std::string RelativeOfLength(size_t length) {
  // The length must be at least 1, because the unsigned subtraction below would wrap at 0. For
  // 250, the loop adds two 100-byte pieces and stops with 50 left, which become 'f' and 49 'x'.
  // After any loop pass 2 to 101 bytes remain, so there is always room for a file name.
  std::string relative;
  while (length - relative.size() > 101) relative += std::string(99, 'd') + "/";
  return relative + "f" + std::string(length - relative.size() - 1, 'x');
}

// The full path at lengths around the sizes of path buffers kept on the stack
// (256 bytes, 260 units) and, on POSIX, far beyond them: every length answers
// alike, with either separator. Windows refuses full paths past 260 units, so
// there the lengths stay below that.
TEST(DirFunctions, ExistenceTestsAnswerAtEveryLengthOfTheFullPath) {
  TempDir tmp;
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  const size_t root = tmp.path().size() + 1;  // with its '/'
#ifdef _WIN32
  // The longest case below adds "/x" to the file, so 255 becomes 257 and still stays under the
  // limit.
  const size_t lengths[] = {200, 240, 254, 255};
#else
  const size_t lengths[] = {254, 255, 256, 257, 259, 260, 261, 1000};
#endif
  for (const size_t length : lengths) {
    // Guarantees that more than 101 bytes remain for the relative path, so it has at least one
    // directory. The searches for the last '/' below depend on that, and length - root cannot
    // wrap.
    ASSERT_GT(length, root + 101) << "the temporary directory's path is too long for this test";
    SCOPED_TRACE("full path of " + std::to_string(length) + " bytes");
    const std::string file = RelativeOfLength(length - root);
    tmp.WriteFile(file, "x");
    std::string missing = file;
    // Swaps the leading 'f' of the file name for 'g', giving an absent name of exactly the same
    // length.
    missing[missing.rfind('/') + 1] = 'g';
    const std::string parent = file.substr(0, file.rfind('/'));
    struct Case {
      std::string path;
      veskfsBool isFile, isDirectory;
    };
    // The first three paths have the exact length under test. The last one treats a file as a
    // directory, which must be answered with no twice and not fail.
    const Case cases[] = {
        {file, 1, 0},        {Backslashed(file), 1, 0}, {missing, 0, 0},
        {parent, 0, 1},      {parent + "/", 0, 1},      {Backslashed(parent) + "\\", 0, 1},
        {file + "/x", 0, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      veskfsBool exists = 7;
      EXPECT_TRUE(veskfsIsFileExist(dir.get(), c.path.c_str(), &exists));
      EXPECT_EQ(exists, c.isFile);
      exists = 7;
      EXPECT_TRUE(veskfsIsDirectoryExist(dir.get(), c.path.c_str(), &exists));
      EXPECT_EQ(exists, c.isDirectory);
    }
  }
}

// A directory handle changes nothing: every changing function declines, with
// the reason "not supported", for any paths (empty ones and '\\' separators
// included) and any flags; nothing is made, removed or changed on disk, and
// the host's text comes back as it went in.
TEST(DirFunctions, NativeBackendDeclinesEveryChange) {
  TempDir tmp;
  tmp.WriteFile("file.txt", "content");
  tmp.WriteFile("sub/inner.txt", "inner");
  tmp.MakeDir("sub/empty");
  const std::string before = tmp.Listing();
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  char inner[] = "sub\\inner.txt";
  char made[] = "new\\made.txt";
  for (const uint32_t flag : {0u, 1u, 2u, 0x7FFFFFFFu, 0x80000001u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(flag);
    veskfsDirHandle* d = dir.get();
    // Each call's result, then its reason (cleared for the next).
    const auto declined = [](veskfsBool result, int line) {
      EXPECT_EQ(result, 0) << "line " << line;
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_SUPPORTED) << "line " << line;
      veskfsClearError();
    };
    veskfsClearError();
    declined(veskfsDeleteDirectory(d, "sub/empty"), __LINE__);
    declined(veskfsDeleteDirectory(d, "sub"), __LINE__);
    declined(veskfsDeleteDirectory(d, ""), __LINE__);
    declined(veskfsDeleteFile(d, "file.txt"), __LINE__);
    declined(veskfsDeleteFile(d, inner), __LINE__);
    declined(veskfsDeleteFile(d, "missing"), __LINE__);
    declined(veskfsDeleteFile(d, ""), __LINE__);
    declined(veskfsRenameFile(d, "file.txt", "renamed.txt"), __LINE__);
    declined(veskfsRenameFile(d, "sub", "other"), __LINE__);
    declined(veskfsRenameFile(d, inner, made), __LINE__);
    declined(veskfsCopyFile(d, "file.txt", "copy.txt", flag), __LINE__);
    declined(veskfsCopyFile(d, "file.txt", "sub/inner.txt", flag), __LINE__);
    declined(veskfsCopyFile(d, inner, made, flag), __LINE__);
    declined(veskfsCopyFile(d, "", "", flag), __LINE__);
    declined(veskfsMoveFile(d, "sub/inner.txt", "moved.txt", flag), __LINE__);
    declined(veskfsMoveFile(d, "file.txt", "sub/inner.txt", flag), __LINE__);
    declined(veskfsMoveFile(d, "sub/inner.txt", "sub/empty/inner.txt", flag), __LINE__);
    declined(veskfsMoveFile(d, made, inner, flag), __LINE__);
    declined(veskfsBeginTrans(d), __LINE__);
    declined(veskfsCommitTrans(d), __LINE__);
  }
  EXPECT_EQ(tmp.Listing(), before);
  EXPECT_EQ(tmp.ReadFile("file.txt"), "content");
  EXPECT_EQ(tmp.ReadFile("sub/inner.txt"), "inner");
  EXPECT_STREQ(inner, "sub\\inner.txt");
  EXPECT_STREQ(made, "new\\made.txt");
}

}  // namespace
}  // namespace veskfs::test
