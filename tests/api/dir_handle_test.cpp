// Directory handles: what opens, what the record keeps, and how the
// per-directory functions hand their arguments to the backend.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/api_helpers.h"
#include "fs/native/native_file_system.h"

namespace veskfs::test {
namespace {

TEST(OpenDir, RefusesWhatIsNotAnExistingDirectory) {
  TempDir tmp;
  tmp.WriteFile("file.txt", "x");
  const std::string before = tmp.Listing();

  EXPECT_EQ(veskfsOpenDir(nullptr), nullptr);
  const std::string refused[] = {
      "", tmp / "missing", tmp / "missing/", tmp / "missing:", tmp / "file.txt", tmp / "file.txt:",
  };
  for (const std::string& path : refused) {
    DirPtr dir = OpenDir(path);
    EXPECT_EQ(dir, nullptr) << "'" << path << "'";
  }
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
    EXPECT_NE(dir->backend, nullptr);
    EXPECT_EQ(static_cast<IFileSystem*>(dir->native), dir->backend)
        << "the existence tests reach the host's file system directly";
    EXPECT_EQ(dir->path, c.kept);
    veskfsBool exists = 0;
    EXPECT_TRUE(veskfsIsFileExist(dir.get(), "inside.txt", &exists));
    EXPECT_EQ(exists, 1) << "the backend is rooted at a/b";
  }
}

// Every per-directory function, reduced to one shape: the path under test goes
// into the slot named, any other path slot gets "x".
struct DirCall {
  const char* name;
  bool takesPath;
  std::function<veskfsBool(veskfsDirHandle*, const char*, veskfsBool*)> call;
};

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

// The backend answers yes to everything, so a bad argument that slipped
// through would show as a true result or a logged call.
TEST(DirFunctions, RefuseBadArgumentsBeforeReachingTheBackend) {
  RecordingDir good(true);
  veskfsDirHandle noBackend;
  for (const DirCall& c : AllDirCalls()) {
    SCOPED_TRACE(c.name);
    veskfsBool exists = 7;
    EXPECT_FALSE(c.call(nullptr, "a", &exists)) << "null dir";
    EXPECT_FALSE(c.call(&noBackend, "a", &exists)) << "dir without backend";
    if (c.takesPath) {
      EXPECT_FALSE(c.call(good.get(), nullptr, &exists)) << "null path";
    }
    EXPECT_EQ(exists, 7) << "*exists must stay as it was";
  }
  EXPECT_TRUE(good.backend.calls.empty());
}

TEST(DirFunctions, PassNormalisedCopiesFlagsAndResultsUnchanged) {
  // Writable buffers: the caller's text must come back as it went in.
  char from[] = "a\\b/c";
  char to[] = "\\d";
  veskfsBool exists = 7;
  struct Case {
    std::function<veskfsBool(veskfsDirHandle*)> call;
    std::string logged;
  };
  const Case cases[] = {
      {[&](veskfsDirHandle* d) { return veskfsIsFileExist(d, from, &exists); },
       "IsFileExist [a/b/c]"},
      {[&](veskfsDirHandle* d) { return veskfsIsDirectoryExist(d, to, &exists); },
       "IsDirectoryExist [/d]"},
      {[&](veskfsDirHandle* d) { return veskfsIsDirectoryExist(d, "", &exists); },
       "IsDirectoryExist []"},
      {[&](veskfsDirHandle* d) { return veskfsDeleteDirectory(d, from); },
       "DeleteDirectory [a/b/c]"},
      {[&](veskfsDirHandle* d) { return veskfsDeleteFile(d, ""); }, "DeleteFile []"},
      {[&](veskfsDirHandle* d) { return veskfsRenameFile(d, from, to); },
       "RenameFile [a/b/c] [/d]"},
      {[&](veskfsDirHandle* d) { return veskfsCopyFile(d, from, to, 0xFFFFFFFFu); },
       "CopyFile [a/b/c] [/d] 4294967295"},
      {[&](veskfsDirHandle* d) { return veskfsCopyFile(d, "", "", 0); }, "CopyFile [] [] 0"},
      {[&](veskfsDirHandle* d) { return veskfsMoveFile(d, to, from, 0x80000001u); },
       "MoveFile [/d] [a/b/c] 2147483649"},
      {[&](veskfsDirHandle* d) { return veskfsBeginTrans(d); }, "BeginTrans"},
      {[&](veskfsDirHandle* d) { return veskfsCommitTrans(d); }, "CommitTrans"},
  };
  for (const bool answer : {true, false}) {
    RecordingDir dir(answer);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.logged);
      dir.backend.calls.clear();
      EXPECT_EQ(c.call(dir.get()), answer ? 1 : 0);
      EXPECT_EQ(dir.backend.calls, std::vector<std::string>{c.logged});
    }
    EXPECT_EQ(dir.backend.lastExists, &exists) << "the exists pointer goes on unchanged";
    EXPECT_EQ(exists, 7) << "this layer never writes *exists itself";
  }
  EXPECT_STREQ(from, "a\\b/c");
  EXPECT_STREQ(to, "\\d");
}

TEST(DirFunctions, NullExistsPointerGoesToTheBackendWhichDeclinesIt) {
  RecordingDir recording(true);
  EXPECT_TRUE(veskfsIsFileExist(recording.get(), "a", nullptr));
  EXPECT_EQ(recording.backend.calls, std::vector<std::string>{"IsFileExist [a]"});
  EXPECT_EQ(recording.backend.lastExists, nullptr);

  // The native backend has nowhere to put its answer and gives none.
  TempDir tmp;
  tmp.WriteFile("file.txt", "x");
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  EXPECT_FALSE(veskfsIsFileExist(dir.get(), "file.txt", nullptr));
  EXPECT_FALSE(veskfsIsDirectoryExist(dir.get(), "", nullptr));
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
  }
}

// A relative path of length bytes: directories of 99 bytes, then a file name
// starting with 'f'.
std::string RelativeOfLength(size_t length) {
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
  const size_t lengths[] = {200, 240, 254, 255};
#else
  const size_t lengths[] = {254, 255, 256, 257, 259, 260, 261, 1000};
#endif
  for (const size_t length : lengths) {
    ASSERT_GT(length, root + 101) << "the temporary directory's path is too long for this test";
    SCOPED_TRACE("full path of " + std::to_string(length) + " bytes");
    const std::string file = RelativeOfLength(length - root);
    tmp.WriteFile(file, "x");
    std::string missing = file;
    missing[missing.rfind('/') + 1] = 'g';
    const std::string parent = file.substr(0, file.rfind('/'));
    struct Case {
      std::string path;
      veskfsBool isFile, isDirectory;
    };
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

TEST(DirFunctions, NativeBackendDeclinesEveryChange) {
  TempDir tmp;
  tmp.WriteFile("file.txt", "content");
  tmp.WriteFile("sub/inner.txt", "inner");
  tmp.MakeDir("sub/empty");
  const std::string before = tmp.Listing();
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  for (const uint32_t flag : {0u, 1u, 2u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(flag);
    EXPECT_FALSE(veskfsDeleteDirectory(dir.get(), "sub/empty"));
    EXPECT_FALSE(veskfsDeleteDirectory(dir.get(), "sub"));
    EXPECT_FALSE(veskfsDeleteFile(dir.get(), "file.txt"));
    EXPECT_FALSE(veskfsRenameFile(dir.get(), "file.txt", "renamed.txt"));
    EXPECT_FALSE(veskfsCopyFile(dir.get(), "file.txt", "copy.txt", flag));
    EXPECT_FALSE(veskfsCopyFile(dir.get(), "file.txt", "sub/inner.txt", flag));
    EXPECT_FALSE(veskfsMoveFile(dir.get(), "sub/inner.txt", "moved.txt", flag));
    EXPECT_FALSE(veskfsMoveFile(dir.get(), "file.txt", "sub/inner.txt", flag));
    EXPECT_FALSE(veskfsBeginTrans(dir.get()));
    EXPECT_FALSE(veskfsCommitTrans(dir.get()));
  }
  EXPECT_EQ(tmp.Listing(), before);
  EXPECT_EQ(tmp.ReadFile("file.txt"), "content");
  EXPECT_EQ(tmp.ReadFile("sub/inner.txt"), "inner");
}

}  // namespace
}  // namespace veskfs::test
