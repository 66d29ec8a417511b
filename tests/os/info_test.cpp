// What the platform table tells of an entry (statPath, findInfo, fileSize)
// and the reasons it gives for a failure (lastError), the same on every OS.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "os/convert.h"
#include "os/os.h"
#include "os/os_calls.h"
#include "support/temp_dir.h"

namespace veskfs::platform {
namespace {

namespace fs = std::filesystem;
using test::ToPath;

// Each test gets its own temporary directory and asks the platform table about entries in it.
// Paths are given relative to that directory, and the two helpers turn them into what the table's
// calls take.
class PlatformInfo : public ::testing::Test {
 protected:
  // The string is returned by value, so a c_str() taken from it lasts only to the end of the full
  // expression. The tests therefore call this inside the argument list.
  std::basic_string<platform::PathUnit> W(const std::string& relative) const {
    return ToPath(tmp_ / relative);
  }
  // Expects statPath to return 0 even when nothing is there: a missing entry is an answer, told by
  // the type kMissing, and not a failed call.
  FileInfo Stat(const std::string& relative) const {
    FileInfo info;
    info.size = -99;  // shows a field left unwritten
    EXPECT_EQ(calls().statPath(W(relative).c_str(), &info), 0) << relative;
    return info;
  }

  test::TempDir tmp_;
};

TEST_F(PlatformInfo, StatTellsTypeAndSize) {
  tmp_.WriteFile("five.bin", "12345");
  tmp_.WriteFile("empty.bin", "");
  tmp_.MakeDir("dir");
  // Directories and missing entries must report size 0, which the -99 set in Stat would contradict
  // if the field were left alone. "five.bin/x" goes through a regular file as if it were a
  // directory, and that too counts as missing.
  const struct {
    const char* relative;
    FileType type;
    int64_t size;
  } cases[] = {
      {"five.bin", FileType::kFile, 5},      {"empty.bin", FileType::kFile, 0},
      {"dir", FileType::kDirectory, 0},      {"dir/", FileType::kDirectory, 0},
      {"missing", FileType::kMissing, 0},    {"dir/missing/x", FileType::kMissing, 0},
      {"five.bin/x", FileType::kMissing, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    const FileInfo info = Stat(c.relative);
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.size, c.size);
    EXPECT_EQ(info.flags & kInfoLink, 0);
  }
}

// A time set an hour and a day back comes back as that many seconds before
// now: the conversion from the OS's clock keeps the 1970 epoch and UTC.
TEST_F(PlatformInfo, StatTellsTheModificationTimeInUnixSeconds) {
  tmp_.WriteFile("old.bin", "x");
  const auto back = std::chrono::hours(25);
  fs::last_write_time(test::U8(tmp_ / "old.bin"), fs::file_time_type::clock::now() - back);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // 25 hours are 90000 seconds. The 60 seconds allowed on either side absorb rounding and a slow
  // run, yet a time-zone slip of one hour, 3600 seconds, still fails.
  const int64_t expected = now - std::chrono::duration_cast<std::chrono::seconds>(back).count();
  const FileInfo info = Stat("old.bin");
  EXPECT_GE(info.modified, expected - 60);
  EXPECT_LE(info.modified, expected + 60);
}

TEST_F(PlatformInfo, StatMarksAReadOnlyFile) {
  tmp_.WriteFile("ro.bin", "x");
  tmp_.WriteFile("rw.bin", "x");
  fs::permissions(test::U8(tmp_ / "ro.bin"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
#ifndef _WIN32
  // Permission bits do not bind the superuser, so the flag would not be set for it. The file is
  // made writable again before the skip leaves the test.
  if (::geteuid() == 0) {
    fs::permissions(test::U8(tmp_ / "ro.bin"), fs::perms::owner_write, fs::perm_options::add);
    GTEST_SKIP() << "the superuser may write any file: nothing is read-only to this process";
  }
#endif
  EXPECT_NE(Stat("ro.bin").flags & kInfoReadOnly, 0);
  EXPECT_EQ(Stat("rw.bin").flags & kInfoReadOnly, 0);
  // Reached even when the checks above fail, as EXPECT does not return. Windows can refuse to
  // delete a read-only file, so this comes before the directory is cleaned up.
  fs::permissions(test::U8(tmp_ / "ro.bin"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(PlatformInfo, StatFollowsALinkAndMarksIt) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need privileges on Windows; the POSIX layer is tested";
#else
  tmp_.WriteFile("target.bin", "1234567");
  fs::create_symlink(test::U8(tmp_ / "target.bin"), test::U8(tmp_ / "link"));
  fs::create_symlink(test::U8(tmp_ / "gone"), test::U8(tmp_ / "dangling"));
  const FileInfo link = Stat("link");
  EXPECT_EQ(link.type, FileType::kFile);
  // 7 is the length of the target's content "1234567", not a size of the link itself.
  EXPECT_EQ(link.size, 7);
  EXPECT_NE(link.flags & kInfoLink, 0);
  const FileInfo dangling = Stat("dangling");
  EXPECT_EQ(dangling.type, FileType::kMissing);
  // The link flag is what tells a dangling link from a path with nothing at it, as both have the
  // type kMissing.
  EXPECT_NE(dangling.flags & kInfoLink, 0);
#endif
}

// The search's entries tell the same as statPath of their paths.
TEST_F(PlatformInfo, FindInfoAgreesWithStat) {
  tmp_.WriteFile("d/three.bin", "abc");
  tmp_.MakeDir("d/sub");
  const TestCalls& os = calls();
  FindRecord record;
  const std::string pattern = tmp_ / "d/*.*";
  FindHandle search = os.findFirst(pattern.c_str(), &record);
  ASSERT_NE(search, kNoSearch);
  int checked = 0;
  do {
    const std::string name = record.name;
    // In a do-while loop, continue jumps to the condition, so findNext still moves the search on.
    if (name == "." || name == "..") continue;
    SCOPED_TRACE(name);
    FileInfo found;
    ASSERT_EQ(os.findInfo(search, &record, &found), 0);
    const FileInfo stated = Stat("d/" + name);
    EXPECT_EQ(found.type, stated.type);
    EXPECT_EQ(found.size, stated.size);
    EXPECT_EQ(found.modified, stated.modified);
    EXPECT_EQ(found.flags, stated.flags);
    ++checked;
  } while (os.findNext(search, &record) == 0);
  os.findClose(search);
  // "three.bin" and "sub". Without this count, a search that listed only "." and ".." would pass.
  EXPECT_EQ(checked, 2);
}

// fileSize counts every byte written and moves nothing.
TEST_F(PlatformInfo, FileSizeCountsWrittenBytesAndKeepsThePosition) {
  const TestCalls& os = calls();
  const FileHandle file = os.openFile(W("grow.bin").c_str(), RequestOf("wb+"));
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(os.fileSize(file), 0);
  ASSERT_EQ(os.writeNext(file, "hello", 5), 5);
  EXPECT_EQ(os.fileSize(file), 5);
  EXPECT_EQ(os.seekFile(file, 0, SEEK_CUR), 5);
  ASSERT_EQ(os.seekFile(file, 1, SEEK_SET), 1);
  char c = 0;
  ASSERT_EQ(os.readNext(file, &c, 1), 1);
  EXPECT_EQ(c, 'e');
  EXPECT_EQ(os.fileSize(file), 5);
  // Reading one byte from position 1 leads to 2, short of the end at 5. A fileSize that sought to
  // the end and stayed there would show here, but not in the check after the write, where position
  // and end are both 5.
  EXPECT_EQ(os.seekFile(file, 0, SEEK_CUR), 2);
  ASSERT_EQ(os.seekFile(file, 0, SEEK_END), 5);
  ASSERT_EQ(os.readNext(file, &c, 1), 0);
  EXPECT_EQ(os.fileSize(file), 5);
  EXPECT_EQ(os.closeFile(file), 0);
}

// The reason of a failing call, read straight after it.
TEST_F(PlatformInfo, LastErrorGivesTheReasonOfAFailedOpen) {
  tmp_.MakeDir("dir");
  tmp_.WriteFile("file.bin", "x");
  // "wb" may create a file but not its parent directory, hence kNotFound for "missing/x.bin". On
  // POSIX a read-only open() of a directory succeeds, so the "rb" row holds only if the table
  // itself turns directories away.
  const struct {
    const char* relative;
    const char* mode;
    ErrorCode reason;
  } cases[] = {
      {"missing.bin", "rb", ErrorCode::kNotFound}, {"missing/x.bin", "wb", ErrorCode::kNotFound},
      {"dir", "rb", ErrorCode::kIsADirectory},     {"dir", "wb", ErrorCode::kIsADirectory},
      {"dir", "rb+", ErrorCode::kIsADirectory},
  };
  const TestCalls& os = calls();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    const FileHandle file = os.openFile(W(c.relative).c_str(), RequestOf(c.mode));
    // Taken before any check or closeFile, since either may make OS calls that replace the reason.
    const ErrorCode reason = os.lastError();
    EXPECT_EQ(file, kNoFile);
    if (file != kNoFile) os.closeFile(file);
    EXPECT_EQ(reason, c.reason);
  }
}

TEST_F(PlatformInfo, LastErrorGivesTheReasonOfAFailedSeek) {
  tmp_.WriteFile("file.bin", "abc");
  const TestCalls& os = calls();
  const FileHandle file = os.openFile(W("file.bin").c_str());
  ASSERT_NE(file, kNoFile);
  ASSERT_EQ(os.seekFile(file, 2, SEEK_SET), 2);
  // 2 - 3 would be position -1, before the start of the file.
  EXPECT_EQ(os.seekFile(file, -3, SEEK_CUR), -1);
  EXPECT_EQ(os.lastError(), ErrorCode::kBadArgument);
  EXPECT_EQ(os.seekFile(file, 0, SEEK_CUR), 2) << "a failed seek leaves the position";
  // 3 is none of SEEK_SET, SEEK_CUR and SEEK_END. Linux's lseek knows it as SEEK_DATA, so passing
  // the value straight through could succeed there.
  EXPECT_EQ(os.seekFile(file, 0, 3), -1);
  EXPECT_EQ(os.lastError(), ErrorCode::kBadArgument);
  os.closeFile(file);
}

}  // namespace
}  // namespace veskfs::platform
