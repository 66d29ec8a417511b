// Opening with flags (veskfsOpenFile, veskfsOpenFileIndir, veskFSOpenStub),
// and making a file durable or setting its length (veskfsSync, veskfsTruncate
// and their stub forms) through plain, layered, read-only, confined and
// archive roots.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "api/api_helpers.h"
#include "api/file_access.h"
#include "support/replaced_call.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

constexpr uint32_t R = VESKFS_OPEN_READ, W = VESKFS_OPEN_WRITE, C = VESKFS_OPEN_CREATE,
                   X = VESKFS_OPEN_EXCLUSIVE, T = VESKFS_OPEN_TRUNCATE, A = VESKFS_OPEN_APPEND,
                   D = VESKFS_OPEN_MAKE_DIRS;

// Writes text through either way of holding a file.
uint32_t Put(Access& file, const std::string& bytes) {
  return file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The three ways to open by flags, each naming the file "name" of the test's
// directory its own way.
enum class Way { kSystemPath, kInDir, kVeskPath };
constexpr Way kWays[] = {Way::kSystemPath, Way::kInDir, Way::kVeskPath};
const char* WayName(Way way) {
  switch (way) {
    case Way::kSystemPath:
      return "veskfsOpenFile";
    case Way::kInDir:
      return "veskfsOpenFileIndir";
    case Way::kVeskPath:
      return "veskFSOpenStub";
  }
  return "?";
}

class OpenFlags : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* name : {"of:", "layered:", "ro:", "jail:", "zip:"}) veskFSUnmountPath(name);
  }

  std::unique_ptr<Access> Open(Way way, const std::string& name, uint32_t flags) {
    switch (way) {
      case Way::kSystemPath:
        return Wrap(veskfsOpenFile((temp_.path() + ":" + name).c_str(), flags));
      case Way::kInDir: {
        const DirPtr dir = OpenDir(temp_.path());
        if (!dir) return nullptr;
        return Wrap(veskfsOpenFileIndir(dir.get(), name.c_str(), flags));
      }
      case Way::kVeskPath:
        if (!mounted_) mounted_ = veskFSMount("of:", temp_.path().c_str(), 0) != 0;
        return Wrap(veskFSOpenStub(("of:" + name).c_str(), flags));
    }
    return nullptr;
  }

  static std::unique_ptr<Access> Wrap(veskfsFileHandle* file) {
    if (file == nullptr) return nullptr;
    return std::make_unique<HandleAccess>(file);
  }
  static std::unique_ptr<Access> Wrap(StreamStub* stub) {
    if (stub == nullptr) return nullptr;
    return std::make_unique<StubAccess>(stub);
  }

  static std::string ReadAll(Access& file) {
    std::string text;
    char buffer[64];
    uint32_t got;
    while ((got = file.Read(buffer, sizeof buffer)) != 0) text.append(buffer, got);
    return text;
  }

  TempDir temp_;
  bool mounted_ = false;
};

// Every flag, with the file there ("old") and missing: whether the open
// succeeds (else its reason), what a read right after it gives, and what the
// file holds after "N" is written at the start (or, appending, at the end).
struct FlagCase {
  const char* label;
  uint32_t flags;
  bool exists;
  int32_t reason;        // VESKFS_ERR_NONE: the open succeeds
  const char* readBack;  // what reading from the start gives; null: not readable
  const char* after;     // the file after writing "N"; null: not writable
};
const FlagCase kFlagCases[] = {
    {"read", R, true, VESKFS_ERR_NONE, "old", nullptr},
    {"read missing", R, false, VESKFS_ERR_NOT_FOUND, nullptr, nullptr},
    {"write keeps the rest", W, true, VESKFS_ERR_NONE, nullptr, "Nld"},
    {"write missing", W, false, VESKFS_ERR_NOT_FOUND, nullptr, nullptr},
    {"create makes", W | C, false, VESKFS_ERR_NONE, nullptr, "N"},
    {"create never empties", R | W | C, true, VESKFS_ERR_NONE, "old", "Nld"},
    {"exclusive makes", W | C | X, false, VESKFS_ERR_NONE, nullptr, "N"},
    {"exclusive refuses", W | C | X, true, VESKFS_ERR_EXISTS, nullptr, nullptr},
    {"exclusive refuses to read", R | W | C | X, true, VESKFS_ERR_EXISTS, nullptr, nullptr},
    {"truncate empties", R | W | T, true, VESKFS_ERR_NONE, "", "N"},
    {"truncate missing", W | T, false, VESKFS_ERR_NOT_FOUND, nullptr, nullptr},
    {"create truncate", W | C | T, true, VESKFS_ERR_NONE, nullptr, "N"},
    {"append", R | W | A, true, VESKFS_ERR_NONE, "old", "oldN"},
    {"append create", W | C | A, false, VESKFS_ERR_NONE, nullptr, "N"},
    {"missing directories", W | C, false, VESKFS_ERR_NOT_FOUND, nullptr, nullptr},
    {"make dirs", W | C | D, false, VESKFS_ERR_NONE, nullptr, "N"},
};

TEST_F(OpenFlags, EveryFlagWithTheFileThereAndMissing) {
  for (const Way way : kWays) {
    for (const FlagCase& c : kFlagCases) {
      SCOPED_TRACE(std::string(WayName(way)) + ": " + c.label);
      // The last two open in directories still to make.
      const bool deep = std::string(c.label).find("dir") != std::string::npos;
      const std::string name = deep ? std::string("new/dirs/") + c.label : c.label;
      if (c.exists) temp_.WriteFile(name, "old");
      veskfsClearError();
      std::unique_ptr<Access> file = Open(way, name, c.flags);
      if (c.reason != VESKFS_ERR_NONE) {
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(veskfsLastError(), c.reason);
        EXPECT_EQ(temp_.Exists(name), c.exists) << "a refused open makes nothing";
        if (c.exists) {
          EXPECT_EQ(temp_.ReadFile(name), "old");
        }
        continue;
      }
      ASSERT_NE(file, nullptr) << veskfsLastError();
      char byte;
      if (c.readBack != nullptr) {
        EXPECT_EQ(ReadAll(*file), c.readBack);
        file->Seek(0, 0);
      } else {
        EXPECT_EQ(file->Read(&byte, 1), 0u) << "opened for writing only";
      }
      if (c.after != nullptr) {
        EXPECT_EQ(Put(*file, "N"), 1u);
      } else {
        EXPECT_EQ(Put(*file, "N"), 0u) << "opened for reading only";
      }
      EXPECT_TRUE(file->Close());
      EXPECT_EQ(temp_.ReadFile(name), c.after != nullptr ? c.after : "old");
    }
    // The next way starts from a clean directory.
    veskFSUnmountPath("of:");
    mounted_ = false;
    for (const FlagCase& c : kFlagCases) std::filesystem::remove(U8(temp_ / c.label));
    std::filesystem::remove_all(U8(temp_ / "new"));
  }
}

// A combination that asks for nothing or contradicts itself opens nothing and
// makes nothing, in every way.
TEST_F(OpenFlags, BadCombinationsAreBadArguments) {
  const uint32_t kBad[] = {
      0,              // no direction
      C,              // a flag alone
      A,              //
      R | C,          // reading makes nothing
      R | T,          // nor empties
      R | A,          // nor appends
      R | D,          // nor makes directories
      R | C | X,      //
      W | X,          // exclusive without create
      R | W | X,      //
      W | C | 0x100,  // a bit no flag has
      0x80000000u | R,
      VESKFS_OPEN_ATOMIC,              // without a direction
      R | VESKFS_OPEN_ATOMIC,          // without WRITE
      R | W | VESKFS_OPEN_ATOMIC,      // the new content has nothing to read
      W | A | VESKFS_OPEN_ATOMIC,      // it is written whole
      W | C | X | VESKFS_OPEN_ATOMIC,  // and replaces what is there
  };
  for (const Way way : kWays) {
    for (const uint32_t flags : kBad) {
      SCOPED_TRACE(std::string(WayName(way)) + " flags " + std::to_string(flags));
      veskfsClearError();
      EXPECT_EQ(Open(way, "nothing/made.txt", flags | D), nullptr);
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
      EXPECT_FALSE(temp_.Exists("nothing"));
      veskfsClearError();
      EXPECT_EQ(Open(way, "made.txt", flags), nullptr);
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
      EXPECT_FALSE(temp_.Exists("made.txt"));
    }
  }
  // And a NULL or empty path, or a NULL directory handle.
  veskfsClearError();
  EXPECT_EQ(veskfsOpenFile(nullptr, R), nullptr);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
  EXPECT_EQ(veskfsOpenFile("", R), nullptr);
  EXPECT_EQ(veskfsOpenFileIndir(nullptr, "a", R), nullptr);
  EXPECT_EQ(veskFSOpenStub(nullptr, R), nullptr);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
}

// Eight threads make one file exclusively at once, again and again: exactly
// one open succeeds each time and every other fails with "exists".
TEST_F(OpenFlags, ExclusiveCreateRacedByEightThreadsHasOneWinner) {
  constexpr int kThreads = 8;
  for (const Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    if (way == Way::kVeskPath) {
      ASSERT_NE(Open(way, "probe", W | C), nullptr);
    }
    for (int round = 0; round < 20; ++round) {
      const std::string name =
          "race" + std::to_string(static_cast<int>(way)) + "-" + std::to_string(round);
      std::atomic<int> ready{0}, winners{0}, exists{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          ++ready;
          while (ready.load() < kThreads) std::this_thread::yield();
          std::unique_ptr<Access> file = Open(way, name, W | C | X);
          if (file != nullptr) {
            ++winners;
            Put(*file, std::to_string(t));
            file->Close();
          } else if (veskfsLastError() == VESKFS_ERR_EXISTS) {
            ++exists;
          }
        });
      }
      for (std::thread& thread : threads) thread.join();
      EXPECT_EQ(winners.load(), 1) << name;
      EXPECT_EQ(exists.load(), kThreads - 1) << name;
      EXPECT_EQ(temp_.ReadFile(name).size(), 1u) << "the winner's digit, written once";
    }
  }
}

// ---- Sync and truncate -------------------------------------------------------

// A writable root of each kind, opened by vesk path, and a plain handle: the
// length is set both ways, the position stays, and sync succeeds.
TEST_F(OpenFlags, TruncateAndSyncThroughWritableRoots) {
  temp_.MakeDir("base");
  temp_.MakeDir("save");
  temp_.MakeDir("jail");
  temp_.WriteFile("base/f.bin", "base");
  ASSERT_EQ(veskFSMount("layered:", (temp_ / "save").c_str(), 0), 1);
  ASSERT_EQ(veskFSMount("layered:", (temp_ / "base").c_str(),
                        VESKFS_MOUNT_APPEND | VESKFS_MOUNT_READ_ONLY),
            1);
  ASSERT_EQ(veskFSMount("jail:", (temp_ / "jail").c_str(), VESKFS_MOUNT_CONFINED), 1);
  struct Root {
    const char* label;
    std::string veskPath;  // empty: a file handle on the system path
    std::string file;      // the file as the test reads it
  };
  const Root kRoots[] = {
      {"plain handle", "", "plain.bin"},
      {"layered", "layered:f.bin", "save/f.bin"},
      {"confined", "jail:f.bin", "jail/f.bin"},
  };
  for (const Root& root : kRoots) {
    SCOPED_TRACE(root.label);
    std::unique_ptr<Access> file =
        root.veskPath.empty()
            ? Wrap(veskfsOpenFile((temp_.path() + ":" + root.file).c_str(), R | W | C))
            : Wrap(veskFSOpenStub(root.veskPath.c_str(), R | W | C));
    ASSERT_NE(file, nullptr) << veskfsLastError();
    ASSERT_EQ(Put(*file, "0123456789"), 10u);
    ASSERT_EQ(file->Seek(4, 0), 0);
    EXPECT_TRUE(file->Truncate(6));
    EXPECT_EQ(file->Tell64(), 4) << "the position stays";
    EXPECT_EQ(temp_.ReadFile(root.file), "012345") << "what was buffered is cut with the rest";
    EXPECT_TRUE(file->Truncate(9));
    EXPECT_EQ(temp_.ReadFile(root.file), std::string("012345\0\0\0", 9));
    char two[2];
    EXPECT_EQ(file->Read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "45") << "read from the kept position";
    EXPECT_TRUE(file->Truncate(2));
    EXPECT_EQ(Put(*file, "X"), 1u) << "a write past the end fills the gap with zeros";
    EXPECT_TRUE(file->Sync());
    EXPECT_EQ(temp_.ReadFile(root.file), std::string("01\0\0\0\0X", 7)) << "synced bytes are there";
    EXPECT_FALSE(file->Truncate(-1));
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(file->Close());
  }
  EXPECT_EQ(temp_.ReadFile("base/f.bin"), "base") << "the read-only root is untouched";
}

// What cannot change: a read-only root refuses the writing open; a file opened
// for reading, and an archive's entry, refuse truncate with the reason; an
// entry has nothing to make durable.
TEST_F(OpenFlags, TruncateAndSyncRefusedWhereNothingMayChange) {
  temp_.MakeDir("ro");
  temp_.WriteFile("ro/f.bin", "locked");
  temp_.WriteFile("pack.zip", MakeZip({{"in/zip.txt", "zipped", true}}));
  ASSERT_EQ(veskFSMount("ro:", (temp_ / "ro").c_str(), VESKFS_MOUNT_READ_ONLY), 1);
  ASSERT_EQ(veskFSMount("zip:", (temp_ / "pack.zip").c_str(), 0), 1);

  veskfsClearError();
  EXPECT_EQ(veskFSOpenStub("ro:f.bin", R | W), nullptr);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
  EXPECT_EQ(veskFSOpenStub("zip:in/zip.txt", W | C), nullptr);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);

  struct Case {
    const char* label;
    std::unique_ptr<Access> file;
    int32_t truncateReason;
    veskfsBool syncs;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"read-only root", Wrap(veskFSOpenStub("ro:f.bin", R)), VESKFS_ERR_BAD_ARGUMENT, 1});
  cases.push_back({"read handle", Wrap(veskfsOpenFile((temp_ / "ro/f.bin").c_str(), R)),
                   VESKFS_ERR_BAD_ARGUMENT, 1});
  cases.push_back({"archive entry", Wrap(veskFSOpenStub("zip:in/zip.txt", R)),
                   VESKFS_ERR_READ_ONLY_FILE_SYSTEM, 0});
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(c.file, nullptr) << veskfsLastError();
    veskfsClearError();
    EXPECT_FALSE(c.file->Truncate(0));
    EXPECT_EQ(veskfsLastError(), c.truncateReason);
    veskfsClearError();
    EXPECT_EQ(c.file->Sync(), c.syncs != 0);
    if (c.syncs == 0) {
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_READ_ONLY_FILE_SYSTEM);
    }
  }
  EXPECT_EQ(temp_.ReadFile("ro/f.bin"), "locked");
  veskfsClearError();
  EXPECT_EQ(veskfsSync(nullptr), 0);
  EXPECT_EQ(veskfsTruncate(nullptr, 0), 0);
  EXPECT_EQ(veskFSSyncStub(nullptr), 0);
  EXPECT_EQ(veskFSTruncateStub(nullptr, 0), 0);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_ARGUMENT);
}

ErrorCode NoSpaceWrite(platform::FileHandle, const void*, uint32_t, uint32_t* done) {
  *done = 0;
  return ErrorCode::kNoSpace;
}
ErrorCode FailingSync(platform::FileHandle) {
  return ErrorCode::kIo;
}

// A write that failed: sync reports it (lost data is not made to look
// durable); truncate takes writes again, as a seek does, while flush and the
// checked close still report the loss. A sync the OS fails gives its reason.
TEST_F(OpenFlags, SyncAndTruncateAfterAFailure) {
  for (const Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    std::unique_ptr<Access> file = Open(way, "full.bin", W | C | T);
    ASSERT_NE(file, nullptr);
    {
      const ReplacedCall<decltype(platform::Syscalls::writeNext)> full(
          &platform::Syscalls::writeNext, NoSpaceWrite);
      EXPECT_EQ(Put(*file, std::string(8192, 'x')), 0u);
      EXPECT_EQ(Put(*file, "y"), 0u) << "refused until a seek or a truncate";
    }
    veskfsClearError();
    EXPECT_FALSE(file->Sync());
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_NO_SPACE);
    EXPECT_TRUE(file->Truncate(0));
    EXPECT_EQ(Put(*file, std::string(8192, 'z')), 8192u);
    EXPECT_FALSE(file->Flush()) << "the loss is still reported";
    EXPECT_FALSE(file->Close());
    EXPECT_EQ(temp_.ReadFile("full.bin"), std::string(8192, 'z'));

    std::unique_ptr<Access> again = Open(way, "full.bin", W);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(Put(*again, "ok"), 2u);
    {
      const ReplacedCall<decltype(platform::Syscalls::syncFile)> failing(
          &platform::Syscalls::syncFile, FailingSync);
      veskfsClearError();
      EXPECT_FALSE(again->Sync());
      EXPECT_EQ(veskfsLastError(), VESKFS_ERR_IO);
    }
    EXPECT_TRUE(again->Sync());
    EXPECT_TRUE(again->Close());
  }
}

// ---- Atomic saves ------------------------------------------------------------

constexpr uint32_t kAtomic = W | VESKFS_OPEN_ATOMIC;
const char kTemporary[] = ".save.bin.veskfs-save";

// Until the close the target is what it was and the writes are in a
// temporary beside it; the close (checked or plain) puts them in its place
// and leaves no temporary. A missing target is made, MAKE_DIRS makes its way.
TEST_F(OpenFlags, AtomicSaveReplacesTheTargetAtTheClose) {
  for (const Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    for (const bool checked : {true, false}) {
      temp_.WriteFile("save.bin", "old save");
      std::unique_ptr<Access> file = Open(way, "save.bin", kAtomic);
      ASSERT_NE(file, nullptr) << veskfsLastError();
      ASSERT_EQ(Put(*file, "new"), 3u);
      ASSERT_TRUE(file->Flush());
      EXPECT_EQ(temp_.ReadFile("save.bin"), "old save") << "not replaced before the close";
      EXPECT_EQ(temp_.ReadFile(kTemporary), "new");
      if (checked) {
        EXPECT_TRUE(file->Close());
      } else {
        file.reset();  // veskfsCloseFile, veskFSDeleteStub
      }
      EXPECT_EQ(temp_.ReadFile("save.bin"), "new");
      EXPECT_FALSE(temp_.Exists(kTemporary));
    }
    std::unique_ptr<Access> made = Open(way, "deep/er/save.bin", kAtomic | D);
    ASSERT_NE(made, nullptr) << veskfsLastError();
    ASSERT_EQ(Put(*made, "made"), 4u);
    EXPECT_FALSE(temp_.Exists("deep/er/save.bin"));
    EXPECT_TRUE(made->Close());
    EXPECT_EQ(temp_.ReadFile("deep/er/save.bin"), "made");
    std::filesystem::remove_all(U8(temp_ / "deep"));
  }
}

ErrorCode FailingReplace(const platform::PathUnit*, const platform::PathUnit*) {
  return ErrorCode::kIo;
}

// Whatever fails before the commit (a write, the sync, the replace itself,
// injected through the platform table) leaves the old target exactly as it
// was and no temporary; the checked close says why.
TEST_F(OpenFlags, AtomicSaveThatFailsLeavesTheOldFile) {
  using platform::Syscalls;
  struct Failure {
    const char* label;
    int32_t reason;
  };
  const Failure kFailures[] = {
      {"write", VESKFS_ERR_NO_SPACE}, {"sync", VESKFS_ERR_IO}, {"replace", VESKFS_ERR_IO}};
  for (const Way way : kWays) {
    for (const Failure& failure : kFailures) {
      for (const bool checked : {true, false}) {
        SCOPED_TRACE(std::string(WayName(way)) + ": " + failure.label);
        temp_.WriteFile("save.bin", "old save");
        std::unique_ptr<Access> file = Open(way, "save.bin", kAtomic);
        ASSERT_NE(file, nullptr) << veskfsLastError();
        const std::string data(8192, 'n');  // straight to the OS
        {
          const std::string kind = failure.label;
          std::unique_ptr<ReplacedCall<decltype(Syscalls::writeNext)>> write;
          std::unique_ptr<ReplacedCall<decltype(Syscalls::syncFile)>> sync;
          std::unique_ptr<ReplacedCall<decltype(Syscalls::replaceFile)>> replace;
          if (kind == "write") {
            write = std::make_unique<ReplacedCall<decltype(Syscalls::writeNext)>>(
                &Syscalls::writeNext, NoSpaceWrite);
          }
          EXPECT_EQ(Put(*file, data), kind == "write" ? 0u : 8192u);
          if (kind == "sync") {
            sync = std::make_unique<ReplacedCall<decltype(Syscalls::syncFile)>>(&Syscalls::syncFile,
                                                                                FailingSync);
          }
          if (kind == "replace") {
            replace = std::make_unique<ReplacedCall<decltype(Syscalls::replaceFile)>>(
                &Syscalls::replaceFile, FailingReplace);
          }
          veskfsClearError();
          if (checked) {
            EXPECT_FALSE(file->Close());
            EXPECT_EQ(veskfsLastError(), failure.reason);
          } else {
            file.reset();
          }
        }
        EXPECT_EQ(temp_.ReadFile("save.bin"), "old save");
        EXPECT_FALSE(temp_.Exists(kTemporary));
      }
    }
  }
}

// A temporary left by a crash is no data: reading the target never sees it,
// and the next atomic save of the target removes it.
TEST_F(OpenFlags, AStaleTemporaryIsCleanedUpByTheNextSave) {
  temp_.WriteFile("save.bin", "old save");
  temp_.WriteFile(kTemporary, "half a sa");
  std::unique_ptr<Access> read = Open(Way::kSystemPath, "save.bin", R);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(ReadAll(*read), "old save");
  read.reset();  // Windows replaces no file that is open (the reference says so)
  std::unique_ptr<Access> file = Open(Way::kSystemPath, "save.bin", kAtomic);
  ASSERT_NE(file, nullptr) << veskfsLastError();
  EXPECT_EQ(temp_.ReadFile(kTemporary), "") << "made new, nothing of the stale one kept";
  ASSERT_EQ(Put(*file, "whole"), 5u);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(temp_.ReadFile("save.bin"), "whole");
  EXPECT_FALSE(temp_.Exists(kTemporary));
  temp_.MakeDir("dir.bin");
  veskfsClearError();
  EXPECT_EQ(Open(Way::kSystemPath, "dir.bin", kAtomic), nullptr);
  EXPECT_EQ(veskfsLastError(), VESKFS_ERR_IS_A_DIRECTORY);
}

// A child process saves again and again, each save a whole file of one
// generation's byte, and is killed at a random point; the target is always
// one save whole (the first, or a later one), never a mix nor a short file.
TEST_F(OpenFlags, AtomicSavesSurviveAKillAtAnyPoint) {
#ifdef _WIN32
  GTEST_SKIP() << "natively only: under Wine the commit's failures are injected above";
#else
  constexpr size_t kSaveBytes = 300 * 1000;
  const std::string path = temp_.path() + ":save.bin";
  temp_.WriteFile("save.bin", std::string(kSaveBytes, 'a'));
  uint32_t seed = 12345;
  int later = 0;  // rounds that found a save of the child's
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned generation = 0;; ++generation) {
        veskfsFileHandle* file = veskfsOpenFile(path.c_str(), kAtomic);
        if (file == nullptr) ::_exit(2);
        const std::string data(kSaveBytes, static_cast<char>('b' + generation % 24));
        for (size_t at = 0; at < data.size(); at += 1000) veskfsWrite(file, data.data() + at, 1000);
        if (veskfsCloseFileChecked(file) == 0) ::_exit(3);
      }
    }
    seed = seed * 1103515245u + 12345u;
    ::usleep(1000 + (seed >> 8) % 30000);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed a save: " << WEXITSTATUS(status);
    const std::string saved = temp_.ReadFile("save.bin");
    ASSERT_EQ(saved.size(), kSaveBytes) << "round " << round;
    EXPECT_EQ(saved, std::string(kSaveBytes, saved[0])) << "round " << round << ": a mix";
    if (saved[0] != 'a') ++later;
  }
  EXPECT_GT(later, 0) << "the child never finished a save: the kills proved nothing";
  // The temporary the last kill left (if any) goes with the next save.
  std::unique_ptr<Access> file = Open(Way::kSystemPath, "save.bin", kAtomic);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(temp_.ReadFile("save.bin"), "");
  EXPECT_FALSE(temp_.Exists(kTemporary));
#endif
}

}  // namespace
}  // namespace veskfs::test
