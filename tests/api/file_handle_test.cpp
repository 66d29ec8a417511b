// File handles: opening by full path or inside a directory handle, the shared
// close routine, and the file functions over native files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "api/api_helpers.h"

namespace veskfs::test {
namespace {

std::string ReadAll(veskfsFileHandle* file, uint32_t atMost = 256) {
  std::string buffer(atMost, '\0');
  buffer.resize(veskfsRead(file, &buffer[0], atMost));
  return buffer;
}

void WriteText(veskfsFileHandle* file, const std::string& text) {
  ASSERT_EQ(veskfsWrite(file, text.data(), static_cast<uint32_t>(text.size())), text.size());
}

// ---- veskfsCreateFile -------------------------------------------------------

TEST(CreateFile, OpensAnExistingFileInAPrivateDirectoryHandle) {
  TempDir tmp;
  tmp.WriteFile("save/slot1.dat", "payload");
  FilePtr file(veskfsCreateFile(Backslashed(tmp / "save/slot1.dat").c_str(), 0));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->ownsDir);
  ASSERT_NE(file->dir, nullptr);
  EXPECT_NE(file->dir->fs, nullptr);
  EXPECT_EQ(file->dir->path, tmp / "save/");
  EXPECT_EQ(ReadAll(file.get()), "payload");
}

TEST(CreateFile, MakesANewFileAndItsDirectoriesAfterTheColon) {
  TempDir tmp;
  tmp.MakeDir("save");
  FilePtr file(veskfsCreateFile((tmp / "save:slots/slot2.dat").c_str(), 1));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->ownsDir);
  ASSERT_NE(file->dir, nullptr);
  EXPECT_EQ(file->dir->path, tmp / "save:");
  WriteText(file.get(), "new");
  file.reset();
  EXPECT_EQ(tmp.Listing(), "save/\nsave/slots/\nsave/slots/slot2.dat\n");
  EXPECT_EQ(tmp.ReadFile("save/slots/slot2.dat"), "new");
}

// Under the leak checker each failure also shows that the private directory
// handle and its backend were released.
TEST(CreateFile, FailsWithoutLeavingAnythingBehind) {
  TempDir tmp;
  tmp.WriteFile("save/slot1.dat", "x");
  tmp.WriteFile("readme.txt", "r");
  CurrentDirectory inside(tmp.path());
  const std::string before = tmp.Listing();

  EXPECT_EQ(veskfsCreateFile(nullptr, 1), nullptr);
  struct Case {
    std::string path;
    int32_t mode;
  };
  const Case cases[] = {
      {"", 1},
      {tmp / "save/", 0},  // an existing directory: the name part is empty
      {tmp / "save/", 1},
      {"readme.txt", 0},  // no separator, whether the file exists or not
      {"readme.txt", 1},
      {"new.txt", 1},
      {tmp / "save:missing.dat", 0},  // mode 0 opens only what exists
      {tmp / "save:sub/missing.dat", 0},
      {tmp / "missing:new.dat", 1},  // the directory part must exist
      // No ':' after the directory: nothing to split at (on Windows the
      // drive's ':' never is).
      {tmp / "save/new.dat", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.path + "' mode " + std::to_string(c.mode));
    FilePtr file(veskfsCreateFile(c.path.c_str(), c.mode));
    EXPECT_EQ(file, nullptr);
  }
  EXPECT_EQ(tmp.Listing(), before);
}

// "Q:/w/new.dat" for a file that does not exist yet: on Windows a path on drive
// Q, which has no ':' to split at, so nothing is opened even where the current
// directory holds a directory Q; on POSIX a relative path whose first directory
// is Q, made inside it.
TEST(CreateFile, LeadingLetterAndColonIsADriveOnlyOnWindows) {
  TempDir tmp;
  tmp.MakeDir("Q");
  CurrentDirectory inside(tmp.path());
  for (const int32_t mode : {1, 2, 4, 5}) {
    SCOPED_TRACE(mode);
    FilePtr file(veskfsCreateFile("Q:/w/new.dat", mode));
#ifdef _WIN32
    const bool opens = false;
    const std::string listing = "Q/\n";
#else
    const bool opens = true;
    const std::string listing = "Q/\nQ/w/\nQ/w/new.dat\n";
#endif
    EXPECT_EQ(file != nullptr, opens);
    if (file != nullptr) WriteText(file.get(), "x");
    file.reset();
    EXPECT_EQ(tmp.Listing(), listing);
    std::filesystem::remove_all(U8(tmp / "Q/w"));
  }
}

// ---- veskfsCreateFileIndir --------------------------------------------------

TEST(CreateFileIndir, RefusesBadArguments) {
  TempDir tmp;
  tmp.WriteFile("a.txt", "x");
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  veskfsDirHandle noBackend;
  EXPECT_EQ(veskfsCreateFileIndir(nullptr, "a.txt", 0), nullptr);
  EXPECT_EQ(veskfsCreateFileIndir(&noBackend, "a.txt", 0), nullptr);
  EXPECT_EQ(veskfsCreateFileIndir(dir.get(), nullptr, 0), nullptr);
  EXPECT_EQ(veskfsCreateFileIndir(dir.get(), "", 0), nullptr);
  EXPECT_EQ(veskfsCreateFileIndir(dir.get(), "", 1), nullptr);
  EXPECT_EQ(tmp.Listing(), "a.txt\n");

  // An empty path is refused before the file system sees it; anything else
  // goes as a normalised copy, with the mode unchanged: -4 is no mode, though
  // its low three bits would make and empty a file.
  veskfsClearError();
  EXPECT_EQ(veskfsCreateFileIndir(dir.get(), "", 1), nullptr);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  veskfsClearError();
  EXPECT_EQ(veskfsCreateFileIndir(dir.get(), "x\\y", -4), nullptr);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  EXPECT_EQ(tmp.Listing(), "a.txt\n");
  FilePtr made(veskfsCreateFileIndir(dir.get(), "x\\y", 1));
  ASSERT_NE(made, nullptr);
  made.reset();
  EXPECT_EQ(tmp.Listing(), "a.txt\nx/\nx/y\n") << "'\\' is a separator";
}

TEST(CreateFileIndir, OpensRelativePathsAndLeavesItsDirectoryOpen) {
  TempDir tmp;
  tmp.WriteFile("sub/b.txt", "bee");
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  for (const char* path : {"sub/b.txt", "sub\\b.txt", "sub/b.txt"}) {
    SCOPED_TRACE(path);
    FilePtr file(veskfsCreateFileIndir(dir.get(), path, 0));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->ownsDir);
    EXPECT_EQ(file->dir, dir.get());
    EXPECT_EQ(ReadAll(file.get()), "bee");
    file.reset();
    veskfsBool exists = 0;
    EXPECT_TRUE(veskfsIsFileExist(dir.get(), "sub/b.txt", &exists));
    EXPECT_EQ(exists, 1) << "the directory handle still answers after the file is closed";
  }
}

TEST(CreateFileIndir, FileOutlivesItsDirectoryHandle) {
  TempDir tmp;
  tmp.WriteFile("old.txt", "kept");
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  FilePtr written(veskfsCreateFileIndir(dir.get(), "new.txt", 4));  // "wb+"
  FilePtr read(veskfsCreateFileIndir(dir.get(), "old.txt", 0));
  ASSERT_NE(written, nullptr);
  ASSERT_NE(read, nullptr);
  dir.reset();

  WriteText(written.get(), "after");
  ASSERT_EQ(veskfsSeek(written.get(), 0, 0), 0);
  EXPECT_EQ(ReadAll(written.get()), "after");
  EXPECT_EQ(ReadAll(read.get()), "kept");
  written.reset();
  EXPECT_EQ(tmp.ReadFile("new.txt"), "after");
}

// ---- The close routine -------------------------------------------------------

TEST(CloseRoutine, IsOneEntryPointUnderTwoNames) {
  // Read back through volatile pointers: clang takes two declared functions
  // to have two addresses and would answer the comparison itself.
  decltype(&veskfsCloseFile) volatile file = &veskfsCloseFile;
  decltype(&veskfsCloseEnum) volatile enumeration = &veskfsCloseEnum;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(file), reinterpret_cast<std::uintptr_t>(enumeration));
}

TEST(CloseRoutine, EitherNameClosesAFileHandle) {
  TempDir tmp;
  tmp.MakeDir("sub");
  DirPtr dir = OpenDir(tmp.path());
  ASSERT_NE(dir, nullptr);
  struct Case {
    const char* name;
    void (*close)(veskfsHandle*);
  };
  const Case closers[] = {{"veskfsCloseFile", veskfsCloseFile},
                          {"veskfsCloseEnum", veskfsCloseEnum}};
  for (const Case& c : closers) {
    SCOPED_TRACE(c.name);
    // The bytes sit in the stream's buffer until the stream is closed.
    veskfsFileHandle* inDir = veskfsCreateFileIndir(dir.get(), "indir.txt", 1);
    ASSERT_NE(inDir, nullptr);
    WriteText(inDir, c.name);
    c.close(inDir);
    EXPECT_EQ(tmp.ReadFile("indir.txt"), c.name);

    veskfsFileHandle* own = veskfsCreateFile((tmp / "sub:own.txt").c_str(), 1);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->ownsDir);
    WriteText(own, c.name);
    c.close(own);  // also releases the private directory handle
    EXPECT_EQ(tmp.ReadFile("sub/own.txt"), c.name);

    c.close(nullptr);
  }
  veskfsCloseDir(nullptr);
  veskfsBool exists = 0;
  EXPECT_TRUE(veskfsIsFileExist(dir.get(), "sub/own.txt", &exists));
  EXPECT_EQ(exists, 1) << "the host's directory handle is untouched by the closes";
}

// ---- The file functions ------------------------------------------------------

TEST(FileFunctions, GiveFailureValuesWithoutAFile) {
  veskfsHandle noFile;  // a record with no file object, as an enumeration's is
  for (veskfsFileHandle* handle : {static_cast<veskfsFileHandle*>(nullptr), &noFile}) {
    SCOPED_TRACE(handle == nullptr ? "null handle" : "record without file");
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(veskfsRead(handle, buffer, sizeof buffer), 0u);
    EXPECT_EQ(veskfsWrite(handle, buffer, sizeof buffer), 0u);
    EXPECT_EQ(veskfsTell(handle), 0);
    EXPECT_EQ(veskfsSeek(handle, 0, 0), -1);
    EXPECT_EQ(veskfsError(handle), 0);
    EXPECT_EQ(veskfsResize(handle, 0), 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "abcd");
  }
}

class OpenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.WriteFile("data.bin", "0123456789");
    dir_ = OpenDir(tmp_.path());
    ASSERT_NE(dir_, nullptr);
  }
  FilePtr Open(const char* path, int32_t mode) {
    return FilePtr(veskfsCreateFileIndir(dir_.get(), path, mode));
  }
  TempDir tmp_;
  DirPtr dir_;
};

TEST_F(OpenFile, ErrorIsSetOnlyOnceAReadMeetsTheEnd) {
  FilePtr file = Open("data.bin", 0);
  ASSERT_NE(file, nullptr);
  char buffer[16];
  EXPECT_EQ(veskfsError(file.get()), 0);
  EXPECT_EQ(veskfsRead(file.get(), buffer, 10), 10u);
  EXPECT_EQ(veskfsError(file.get()), 0) << "a read that stops exactly at the end has not met it";
  EXPECT_EQ(veskfsRead(file.get(), buffer, 1), 0u);
  EXPECT_EQ(veskfsError(file.get()), 1);

  ASSERT_EQ(veskfsSeek(file.get(), 4, 0), 0);
  EXPECT_EQ(veskfsError(file.get()), 0) << "a successful seek clears it";
  EXPECT_EQ(veskfsRead(file.get(), buffer, sizeof buffer), 6u);
  EXPECT_EQ(veskfsError(file.get()), 1);
}

TEST_F(OpenFile, ResizeIsDeclinedAndTheSizeStays) {
  FilePtr file = Open("data.bin", 3);  // "rb+": writable, nothing truncated
  ASSERT_NE(file, nullptr);
  for (const uint32_t size : {0u, 5u, 10u, 11u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(veskfsResize(file.get(), size), 0);
    EXPECT_EQ(veskfsTell(file.get()), 0);
  }
  file.reset();
  EXPECT_EQ(tmp_.ReadFile("data.bin"), "0123456789");
}

TEST_F(OpenFile, NullBufferReadsAndWritesNothing) {
  FilePtr file = Open("data.bin", 3);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(veskfsRead(file.get(), nullptr, 4), 0u);
  EXPECT_EQ(veskfsWrite(file.get(), nullptr, 4), 0u);
  EXPECT_EQ(veskfsTell(file.get()), 0);
  EXPECT_EQ(veskfsError(file.get()), 0);
  EXPECT_EQ(ReadAll(file.get()), "0123456789") << "the handle is still usable";
  file.reset();
  EXPECT_EQ(tmp_.ReadFile("data.bin"), "0123456789");
}

TEST_F(OpenFile, WrittenBytesReadBackThroughANewHandle) {
  // Every byte value, so that a text-mode stream would show.
  std::string data;
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) data.push_back(static_cast<char>(value));
  }
  FilePtr file = Open("out.bin", 1);
  ASSERT_NE(file, nullptr);
  WriteText(file.get(), data);
  EXPECT_EQ(veskfsTell(file.get()), static_cast<int32_t>(data.size()));
  file.reset();

  file = Open("out.bin", 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file.get(), static_cast<uint32_t>(data.size()) + 1), data);
  EXPECT_EQ(tmp_.ReadFile("out.bin"), data);
}

TEST_F(OpenFile, SeekAndTellAgree) {
  FilePtr file = Open("data.bin", 0);
  ASSERT_NE(file, nullptr);
  struct Step {
    int32_t offset, origin;
    bool succeeds;
    int32_t position;  // after the step
  };
  const Step steps[] = {
      {3, 0, true, 3},    {2, 1, true, 5},     {-4, 2, true, 6},    {0, 2, true, 10},
      {-1, 0, false, 10}, {-11, 1, false, 10}, {-11, 2, false, 10}, {0, 0, true, 0},
      {-3, 2, true, 7},   {0, 1, true, 7},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.offset) + " from " + std::to_string(s.origin));
    EXPECT_EQ(veskfsSeek(file.get(), s.offset, s.origin) == 0, s.succeeds);
    EXPECT_EQ(veskfsTell(file.get()), s.position);
  }
  char byte = 0;
  EXPECT_EQ(veskfsRead(file.get(), &byte, 1), 1u);
  EXPECT_EQ(byte, '7');
  EXPECT_EQ(veskfsTell(file.get()), 8);
}

}  // namespace
}  // namespace veskfs::test
