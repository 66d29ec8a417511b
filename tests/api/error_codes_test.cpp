// The reason each failing export gives: a table of failing calls and the code
// each must leave as the thread's last error, the same on every OS where the
// cause exists; that a call which succeeds leaves the code as it was; and the
// descriptor limit, natively.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "veskfs.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace veskfs::test {
namespace {

namespace fs = std::filesystem;

// Whether the OS refuses this process to write path: not so for the superuser,
// natively or under Wine, where the cause of a refusal cannot be made.
bool WritingIsRefused(const std::string& path) {
  // Opening for both reading and writing without trunc neither creates nor empties the file, so
  // the probe leaves it as it was. A path that does not exist also counts as refused, so the file
  // has to be there first.
  std::fstream probe(U8(path), std::ios::binary | std::ios::in | std::ios::out);
  return !probe.is_open();
}

// One row of a table that Check runs. An aggregate, so a row is written as a braced list, and one
// that leaves out the last member gets skip = false.
struct Case {
  const char* what;
  // The lambdas in the tables capture the test's locals by reference, so a row may only be run
  // while that test body is still on the stack.
  std::function<bool()> fails;  // makes the call; true when it returned its failure value
  int32_t code;
  bool skip = false;  // the cause cannot be made here
};

// Gives every test a fresh tree, an open directory, a file opened for reading, an enumeration not
// yet stepped and the mount "app:", all on the same temporary directory. The tables rely on this
// state, so a row that changes it affects the rows after it.
class ErrorCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("five.txt", "12345");
    temp_.WriteFile("locked.txt", "x");
    temp_.MakeDir("sub");
    // Takes the write bits away only after the content is written. The remove option clears just
    // these three bits and leaves the read bits, so a refusal comes from writing alone.
    fs::permissions(U8(temp_ / "locked.txt"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The assertions stop SetUp at the first null handle, and GoogleTest then skips the test body,
    // so the tables can use the three handles without checking them.
    dir_ = veskfsOpenDir(temp_.path().c_str());
    ASSERT_NE(dir_, nullptr);
    file_ = veskfsCreateFileIndir(dir_, "five.txt", 0);
    ASSERT_NE(file_, nullptr);
    walk_ = veskfsCreateEnumIndir(dir_, "");
    ASSERT_NE(walk_, nullptr);
    // The function has no result to assert on. Were this mount missing, the rows that use "app:"
    // would find an unmounted prefix instead of the cause they name.
    veskFSMountPath("app:", temp_.path().c_str());
  }
  // Runs even when an assertion in SetUp failed, so the handles may still be null here. What was
  // made last is released first: the mount, the walk, the file, then the directory they came from.
  void TearDown() override {
    veskFSUnmountPath("app:");
    veskfsCloseEnum(walk_);
    veskfsCloseFile(file_);
    veskfsCloseDir(dir_);
    // Windows does not delete a read-only file, so the owner's write bit goes back before temp_ is
    // destroyed, which happens after TearDown.
    fs::permissions(U8(temp_ / "locked.txt"), fs::perms::owner_write, fs::perm_options::add);
  }

  // Runs the rows in order on the fixture's shared handles. Its checks are all EXPECT, so a row
  // that fails does not stop the later ones, and the caller's cleanup after Check is still
  // reached.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.skip) {
        // Printed, not failed: a run as superuser passes but still shows which causes went
        // unchecked.
        std::printf("  not checked: \"%s\", its cause cannot be made here\n", c.what);
        continue;
      }
      // Without this, a call that fails but sets no code could pass on the code left by the row
      // before.
      veskfsClearError();
      EXPECT_TRUE(c.fails()) << "the call did not fail";
      // Reads the code straight after the call. The lambda's own cleanup, such as the close in
      // NoFile, has run by then, so that cleanup must not change the code either.
      EXPECT_EQ(veskfsLastError(), c.code) << veskfsErrorText(veskfsLastError());
    }
  }

  // Declared first, so it is destroyed last among the members, after TearDown has closed the
  // handles opened inside it.
  TempDir temp_;
  veskfsDirHandle* dir_ = nullptr;
  veskfsFileHandle* file_ = nullptr;
  // Before its first entry at the start of each test. The rows on names and info before the first
  // entry depend on nothing having stepped it.
  veskfsEnumHandle* walk_ = nullptr;
};

// Closes what a call that should have failed opened anyway.
bool NoFile(veskfsFileHandle* file) {
  // In the expected case the pointer is null, so the close is called with null and has to leave
  // the last error as the open set it: Check reads the code only afterwards.
  veskfsCloseFile(file);
  return file == nullptr;
}
// A stub has its own release function, so it cannot share NoFile.
bool NoStub(StreamStub* stub) {
  veskFSDeleteStub(stub);
  return stub == nullptr;
}
bool NoDir(veskfsDirHandle* dir) {
  veskfsCloseDir(dir);
  return dir == nullptr;
}
// Used for enumerations made in a directory handle and for those made from a mounted path, since
// both give the same handle type.
bool NoEnum(veskfsEnumHandle* e) {
  veskfsCloseEnum(e);
  return e == nullptr;
}

TEST_F(ErrorCodes, OpeningFiles) {
  const std::string longName(300, 'n');  // no file system keeps a name of 300
  // The skip values are worked out while the table is built, before any row runs. For a superuser
  // WritingIsRefused(locked.txt) is false, so skip is true and the two read-only rows are only
  // printed.
  Check({
      {"missing file, rb", [&] { return NoFile(veskfsCreateFileIndir(dir_, "missing.txt", 0)); },
       VESKFS_ERR_NOT_FOUND},
      {"missing directory, rb+",
       [&] { return NoFile(veskfsCreateFileIndir(dir_, "nodir/x.txt", 3)); }, VESKFS_ERR_NOT_FOUND},
      {"missing file by full path",
       [&] { return NoFile(veskfsCreateFile((temp_ / "missing.txt").c_str(), 0)); },
       VESKFS_ERR_NOT_FOUND},
      {"directory, rb", [&] { return NoFile(veskfsCreateFileIndir(dir_, "sub", 0)); },
       VESKFS_ERR_IS_A_DIRECTORY},
      {"directory, wb", [&] { return NoFile(veskfsCreateFileIndir(dir_, "sub", 1)); },
       VESKFS_ERR_IS_A_DIRECTORY},
      {"directory by full path, rb",
       [&] { return NoFile(veskfsCreateFile((temp_ / "sub").c_str(), 0)); },
       VESKFS_ERR_IS_A_DIRECTORY},
      {"below a file, rb", [&] { return NoFile(veskfsCreateFileIndir(dir_, "five.txt/x", 0)); },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"below a file, wb", [&] { return NoFile(veskfsCreateFileIndir(dir_, "five.txt/x/y", 1)); },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"mode 7", [&] { return NoFile(veskfsCreateFileIndir(dir_, "five.txt", 7)); },
       VESKFS_ERR_BAD_ARGUMENT},
      {"mode 6 through a stub", [&] { return NoStub(veskFSCreateStub("app:five.txt", 6)); },
       VESKFS_ERR_BAD_ARGUMENT},
      {"NULL path", [&] { return NoFile(veskfsCreateFileIndir(dir_, nullptr, 0)); },
       VESKFS_ERR_BAD_ARGUMENT},
      {"empty path", [&] { return NoFile(veskfsCreateFileIndir(dir_, "", 0)); },
       VESKFS_ERR_BAD_ARGUMENT},
      {"NULL directory", [&] { return NoFile(veskfsCreateFileIndir(nullptr, "five.txt", 0)); },
       VESKFS_ERR_BAD_ARGUMENT},
      {"NULL full path", [&] { return NoFile(veskfsCreateFile(nullptr, 0)); },
       VESKFS_ERR_BAD_ARGUMENT},
      {"read-only file, rb+", [&] { return NoFile(veskfsCreateFileIndir(dir_, "locked.txt", 3)); },
       VESKFS_ERR_PERMISSION_DENIED, !WritingIsRefused(temp_ / "locked.txt")},
      {"read-only file, wb", [&] { return NoFile(veskfsCreateFileIndir(dir_, "locked.txt", 1)); },
       VESKFS_ERR_PERMISSION_DENIED, !WritingIsRefused(temp_ / "locked.txt")},
      {"name too long, rb",
       [&] { return NoFile(veskfsCreateFileIndir(dir_, longName.c_str(), 0)); },
       VESKFS_ERR_PATH_TOO_LONG},
      {"name too long, wb",
       [&] { return NoFile(veskfsCreateFileIndir(dir_, longName.c_str(), 1)); },
       VESKFS_ERR_PATH_TOO_LONG},
  });
}

// Covers the functions that take a mount prefix, and veskFSCreateDirectory, which is given plain
// host paths here. The "name taken" rows need the "app:" mount from SetUp.
TEST_F(ErrorCodes, MountsAndStubs) {
  // Handed over only in the row with the unmounted prefix, where nothing should be translated, so
  // its content is never read.
  char buffer[64];
  Check({
      {"stub, unmounted prefix", [&] { return NoStub(veskFSCreateStub("nope:five.txt", 0)); },
       VESKFS_ERR_NOT_MOUNTED},
      {"stub, missing file", [&] { return NoStub(veskFSCreateStub("app:missing.txt", 0)); },
       VESKFS_ERR_NOT_FOUND},
      {"stub, empty path", [&] { return NoStub(veskFSCreateStub("", 0)); },
       VESKFS_ERR_BAD_ARGUMENT},
      {"syspath, unmounted prefix",
       [&] { return veskFSVeskToSyspath("nope:five.txt", buffer, sizeof buffer) == 0; },
       VESKFS_ERR_NOT_MOUNTED},
      {"syspath, NULL destination",
       [&] { return veskFSVeskToSyspath("app:five.txt", nullptr, 8) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"stat, unmounted prefix",
       [&] {
         veskfsInfo info;
         return veskFSStat("nope:five.txt", &info) == 0;
       },
       VESKFS_ERR_NOT_MOUNTED},
      {"mount, name taken",
       [&] {
         // The string made by temp_ / "sub" lives until the end of this statement, so c_str()
         // stays valid for the whole call.
         veskFSMountPath("app:", (temp_ / "sub").c_str());
         // With true returned in any case, the row rests on the error code alone. The veskFSMount
         // rows further down check the same three causes with a result as well.
         return true;  // the function has no result
       },
       VESKFS_ERR_EXISTS},
      {"mount, missing directory",
       [&] {
         veskFSMountPath("gone:", (temp_ / "missing").c_str());
         return true;
       },
       VESKFS_ERR_NOT_FOUND},
      {"mount, a file",
       [&] {
         veskFSMountPath("file:", (temp_ / "five.txt").c_str());
         return true;
       },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"mount with flags, name taken",
       [&] { return veskFSMount("app:", (temp_ / "sub").c_str(), 0) == 0; }, VESKFS_ERR_EXISTS},
      {"mount with flags, missing directory",
       [&] { return veskFSMount("gone:", (temp_ / "missing").c_str(), 0) == 0; },
       VESKFS_ERR_NOT_FOUND},
      {"mount with flags, a file",
       [&] { return veskFSMount("file:", (temp_ / "five.txt").c_str(), 0) == 0; },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"mount with flags, unknown flag",
       [&] { return veskFSMount("new:", temp_.path().c_str(), 0x80000000u) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"enumerate by vesk path, unmounted prefix",
       [&] { return NoEnum(veskFSCreateEnum("nope:sub/")); }, VESKFS_ERR_NOT_MOUNTED},
      {"enumerate by vesk path, missing directory",
       [&] { return NoEnum(veskFSCreateEnum("app:missing/")); }, VESKFS_ERR_NOT_FOUND},
      {"enumerate by vesk path, empty", [&] { return NoEnum(veskFSCreateEnum("")); },
       VESKFS_ERR_BAD_ARGUMENT},
      {"unmount, not mounted",
       [&] {
         // A void function again: the code is the only sign that the unmount was refused.
         veskFSUnmountPath("nope:");
         return true;
       },
       VESKFS_ERR_NOT_MOUNTED},
      {"create directory, exists",
       [&] { return veskFSCreateDirectory((temp_ / "sub").c_str()) == 0; }, VESKFS_ERR_EXISTS},
      {"create directory, parent missing",
       [&] { return veskFSCreateDirectory((temp_ / "missing/child").c_str()) == 0; },
       VESKFS_ERR_NOT_FOUND},
      {"create directory, below a file",
       [&] { return veskFSCreateDirectory((temp_ / "five.txt/child").c_str()) == 0; },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"create directory, NULL", [&] { return veskFSCreateDirectory(nullptr) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
  });
  // The refused creation over an existing directory must leave that directory in place.
  EXPECT_TRUE(temp_.IsDir("sub"));
}

// Several rows ask for changes to five.txt that must be refused, and later rows still need it:
// enumerating "five.txt" gives "not a directory" only while the file exists.
TEST_F(ErrorCodes, DirectoriesAndEnumerations) {
  const std::string longName(300, 'n');
  // A valid place for the answer, so that the NULL path is the only bad argument in its row. info
  // serves the stat rows in the same way.
  veskfsBool exists = 0;
  veskfsInfo info;
  // Starts as null so that the check after the table can tell whether a failing name call wrote to
  // it. The "NULL out" row also shows an order of checks: walk_ has no entry yet, but the bad
  // argument is reported, not "not found".
  char* name = nullptr;
  Check({
      {"open dir, missing", [&] { return NoDir(veskfsOpenDir((temp_ / "missing").c_str())); },
       VESKFS_ERR_NOT_FOUND},
      {"open dir, a file", [&] { return NoDir(veskfsOpenDir((temp_ / "five.txt").c_str())); },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"open dir, name too long", [&] { return NoDir(veskfsOpenDir((temp_ / longName).c_str())); },
       VESKFS_ERR_PATH_TOO_LONG},
      {"open dir, a file written as a directory",
       [&] { return NoDir(veskfsOpenDir((temp_ / "five.txt/").c_str())); },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"open dir, empty", [&] { return NoDir(veskfsOpenDir("")); }, VESKFS_ERR_BAD_ARGUMENT},
      {"exists, NULL flag", [&] { return veskfsIsFileExist(dir_, "five.txt", nullptr) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"exists, NULL path", [&] { return veskfsIsDirectoryExist(dir_, nullptr, &exists) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"stat, name too long", [&] { return veskfsStat(dir_, longName.c_str(), &info) == 0; },
       VESKFS_ERR_PATH_TOO_LONG},
      {"stat, NULL dir", [&] { return veskfsStat(nullptr, "five.txt", &info) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"delete file", [&] { return veskfsDeleteFile(dir_, "five.txt") == 0; },
       VESKFS_ERR_NOT_SUPPORTED},
      {"delete directory", [&] { return veskfsDeleteDirectory(dir_, "sub") == 0; },
       VESKFS_ERR_NOT_SUPPORTED},
      {"rename", [&] { return veskfsRenameFile(dir_, "five.txt", "six.txt") == 0; },
       VESKFS_ERR_NOT_SUPPORTED},
      {"copy", [&] { return veskfsCopyFile(dir_, "five.txt", "six.txt", 0) == 0; },
       VESKFS_ERR_NOT_SUPPORTED},
      {"move", [&] { return veskfsMoveFile(dir_, "five.txt", "six.txt", 0) == 0; },
       VESKFS_ERR_NOT_SUPPORTED},
      {"begin transaction", [&] { return veskfsBeginTrans(dir_) == 0; }, VESKFS_ERR_NOT_SUPPORTED},
      {"commit transaction", [&] { return veskfsCommitTrans(dir_) == 0; },
       VESKFS_ERR_NOT_SUPPORTED},
      {"begin transaction, NULL", [&] { return veskfsBeginTrans(nullptr) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"enumerate, missing directory",
       [&] { return NoEnum(veskfsCreateEnumIndir(dir_, "missing/")); }, VESKFS_ERR_NOT_FOUND},
      {"enumerate, a file", [&] { return NoEnum(veskfsCreateEnumIndir(dir_, "five.txt")); },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"enumerate, a file written as a directory",
       [&] { return NoEnum(veskfsCreateEnumIndir(dir_, "five.txt/")); },
       VESKFS_ERR_NOT_A_DIRECTORY},
      {"enumerate, NULL path", [&] { return NoEnum(veskfsCreateEnumIndir(dir_, nullptr)); },
       VESKFS_ERR_BAD_ARGUMENT},
      {"name before the first entry", [&] { return veskfsGetName(walk_, &name) == 0; },
       VESKFS_ERR_NOT_FOUND},
      {"full name, NULL out", [&] { return veskfsGetFullName(walk_, nullptr) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"info before the first entry", [&] { return veskfsGetInfo(walk_, &info) == 0; },
       VESKFS_ERR_NOT_FOUND},
      {"step, NULL", [] { return veskfsMoveNext(nullptr) == 0; }, VESKFS_ERR_BAD_ARGUMENT},
      {"is directory, NULL", [] { return veskfsIsDirectory(nullptr) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"name, NULL handle", [&] { return veskfsGetName(nullptr, &name) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
  });
  EXPECT_EQ(name, nullptr);
  // The refused delete, rename, copy and move must have done nothing: the source is still there
  // and no target has appeared.
  EXPECT_TRUE(temp_.Exists("five.txt"));
  EXPECT_FALSE(temp_.Exists("six.txt"));
}

// The failure value differs by function: veskfsTell gives 0 for a null handle where veskfsTell64
// and veskfsSize give -1. As 0 is also a valid position, the code is what tells them apart.
TEST_F(ErrorCodes, FileOperations) {
  char buffer[8];
  Check({
      {"read, NULL handle", [&] { return veskfsRead(nullptr, buffer, 1) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"read, NULL buffer", [&] { return veskfsRead(file_, nullptr, 1) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"write, NULL handle", [&] { return veskfsWrite(nullptr, "x", 1) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"tell, NULL handle", [] { return veskfsTell(nullptr) == 0; }, VESKFS_ERR_BAD_ARGUMENT},
      {"seek, NULL handle", [] { return veskfsSeek(nullptr, 0, 0) == -1; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"seek, origin 3", [&] { return veskfsSeek(file_, 0, 3) != 0; }, VESKFS_ERR_BAD_ARGUMENT},
      {"seek, before the start", [&] { return veskfsSeek(file_, -1, 0) != 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"end-of-file state, NULL handle", [] { return veskfsError(nullptr) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"resize", [&] { return veskfsResize(file_, 1) == 0; }, VESKFS_ERR_NOT_SUPPORTED},
      {"resize, NULL handle", [] { return veskfsResize(nullptr, 1) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"tell64, NULL handle", [] { return veskfsTell64(nullptr) == -1; }, VESKFS_ERR_BAD_ARGUMENT},
      {"seek64, origin 3", [&] { return veskfsSeek64(file_, 0, 3) != 0; }, VESKFS_ERR_BAD_ARGUMENT},
      {"seek64, before the start", [&] { return veskfsSeek64(file_, -1, 0) != 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"size, NULL handle", [] { return veskfsSize(nullptr) == -1; }, VESKFS_ERR_BAD_ARGUMENT},
      {"stub tell64, NULL", [] { return veskFSStubTell64(nullptr) == -1; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"stub seek64, NULL", [] { return veskFSStubSeek64(nullptr, 0, 0) != 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"stub size, NULL", [] { return veskFSStubSize(nullptr) == -1; }, VESKFS_ERR_BAD_ARGUMENT},
      {"flush, NULL handle", [] { return veskfsFlush(nullptr) == 0; }, VESKFS_ERR_BAD_ARGUMENT},
      {"checked close, NULL handle", [] { return veskfsCloseFileChecked(nullptr) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"checked close, an enumeration handle",
       [&] { return veskfsCloseFileChecked(veskfsCreateEnumIndir(dir_, "")) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"stub flush, NULL", [] { return veskFSFlushStub(nullptr) == 0; }, VESKFS_ERR_BAD_ARGUMENT},
      {"checked stub delete, NULL", [] { return veskFSDeleteStubChecked(nullptr) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"tell past 2 GiB",
       [&] {
         // Seeking past the end moves without writing.
         return veskfsSeek64(file_, int64_t{3} << 30, 0) == 0 && veskfsTell(file_) == -1;
       },
       VESKFS_ERR_NOT_SUPPORTED},
  });
  // The last row left the position at 3 << 30 = 3221225472, above the 2147483647 that a signed
  // 32-bit result can hold, so the file has to be rewound before it is read.
  EXPECT_EQ(veskfsSeek(file_, 0, 0), 0);
  // All 5 bytes are still there, so the refused resize to 1 did not shorten the file.
  EXPECT_EQ(veskfsRead(file_, buffer, 5), 5u);
  EXPECT_EQ(veskfsTell64(file_), 5) << "no failing call moved the file";
}

// The stub's callbacks report through the same channel.
TEST_F(ErrorCodes, StubCallbacks) {
  // Made here and not in SetUp, so TearDown does not release it and the test has to do so itself.
  StreamStub* stub = veskFSCreateStub("app:five.txt", 0);
  // The lambdas below call through stub, so a null one must end the test here.
  ASSERT_NE(stub, nullptr);
  char buffer[4];
  Check({
      {"read, NULL file", [&] { return stub->read(nullptr, buffer, 1) == 0; },
       VESKFS_ERR_BAD_ARGUMENT},
      {"seek, NULL file", [&] { return stub->seek(nullptr, 0, 0) == -1; }, VESKFS_ERR_BAD_ARGUMENT},
      {"seek, origin 3", [&] { return stub->seek(stub->file, 0, 3) != 0; },
       VESKFS_ERR_BAD_ARGUMENT},
  });
  veskFSDeleteStub(stub);
}

// Like errno: a call that succeeds leaves the reason of the last failure.
TEST_F(ErrorCodes, SuccessLeavesTheLastErrorAlone) {
  // Starts from no error, so the code asserted next can only come from the open that follows.
  veskfsClearError();
  EXPECT_EQ(veskfsCreateFileIndir(dir_, "missing.txt", 0), nullptr);
  // Fatal, because the rest of the test only checks that this planted code survives.
  ASSERT_EQ(veskfsLastError(), VESKFS_ERR_NOT_FOUND);
  char buffer[16];
  veskfsInfo info;
  veskfsBool exists = 0;
  StreamStub* stub = veskFSCreateStub("app:five.txt", 0);
  EXPECT_NE(stub, nullptr);
  // 16 bytes are asked for and 5 are there, then none. Neither short result is a failure, so
  // neither may set a code.
  EXPECT_EQ(veskfsRead(file_, buffer, sizeof buffer), 5u) << "a short read at the end";
  EXPECT_EQ(veskfsRead(file_, buffer, sizeof buffer), 0u) << "and one past it";
  EXPECT_EQ(veskfsSeek(file_, 1, 0), 0);
  EXPECT_EQ(veskfsTell(file_), 1);
  EXPECT_EQ(veskfsSize(file_), 5);
  EXPECT_EQ(veskfsStat(dir_, "missing.txt", &info), 1) << "a missing entry is an answer";
  EXPECT_EQ(veskfsIsFileExist(dir_, "missing.txt", &exists), 1);
  // The loop ends when veskfsMoveNext gives 0, the value it also gives for a null handle. Here it
  // means the end of the walk and must leave the code alone.
  while (veskfsMoveNext(walk_)) {
  }
  // Past the last entry the answer is a plain 0, again without a code.
  EXPECT_EQ(veskfsIsDirectory(walk_), 0);
  veskFSDeleteStub(stub);
  // Read after the stub is deleted, so the deletion is held to the same rule as the calls above.
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NOT_FOUND);
  veskfsClearError();
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NONE);
}

// Open until the process's descriptor limit, lowered for the test, refuses.
TEST_F(ErrorCodes, TooManyOpenFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "a limit of open descriptors is set per process on POSIX only";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers test memory through a pipe, which needs free descriptors";
#else
  // Kept to put the limit back at the end. The limit belongs to the whole process, so a lowered
  // one would reach the tests that run after this one.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Copies the hard limit too and lowers only the soft one. An unprivileged process may raise its
  // soft limit again up to the hard limit, but not a lowered hard limit.
  struct rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<veskfsFileHandle*> open;
  veskfsClearError();
  // Bounded at 128, twice the limit of 64, so the loop ends even if no open is refused.
  // Descriptors already in use count as well, so the refusal is expected before the 64th file.
  for (int i = 0; i < 128; ++i) {
    veskfsFileHandle* file = veskfsCreateFileIndir(dir_, "five.txt", 0);
    if (file == nullptr) break;
    open.push_back(file);
  }
  // Saved before the files are closed and the limit is restored, so that nothing done in the
  // cleanup can replace the code under test.
  const int32_t code = veskfsLastError();
  const size_t opened = open.size();
  // The files are closed and the limit is put back before the results are checked, so a failed
  // expectation is reported with descriptors free again.
  for (veskfsFileHandle* file : open) veskfsCloseFile(file);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  // If all 128 opens succeeded, the code below would say nothing about the limit, so this shows
  // which of the two went wrong.
  EXPECT_LT(opened, 128u) << "the limit was never met";
  EXPECT_EQ(code, VESKFS_ERR_TOO_MANY_OPEN_FILES) << veskfsErrorText(code);
#endif
}

}  // namespace
}  // namespace veskfs::test
