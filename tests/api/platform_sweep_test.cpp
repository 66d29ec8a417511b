// Platform calls that fail: each call a handle function makes into the
// platform table is made to fail in turn, once and for good. Every such run
// must give the function's failure value (a short count for read and write),
// leave nothing allocated or open, and leave on disk only the directories made
// before a failed second open. This binary runs with the counting allocator and
// the platform shims of tests/support; the total of faults injected is printed
// at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "api/api_helpers.h"
#include "support/alloc_fault.h"
#include "support/platform_fault.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

class FaultTotal : public ::testing::Environment {
 public:
  void TearDown() override {
    std::printf("[ faults   ] %ld platform faults injected in total\n", PlatformFaultsInjected());
  }
};
const auto* const kFaultTotal = ::testing::AddGlobalTestEnvironment(new FaultTotal);

// Every name an enumeration handle hands out, in sorted order.
std::set<std::string> Walk(veskfsEnumHandle* e) {
  std::set<std::string> names;
  veskfsReset(e);
  while (veskfsMoveNext(e)) {
    char* name = nullptr;
    if (veskfsGetFullName(e, &name)) names.insert(name);
    veskfsFreeName(name);
  }
  return names;
}

// The tree: real/ holds what the calls open; decoy/ is the current directory,
// holding the same names with other contents, so that a path that lost its
// root on the way (a failed conversion) is seen to reach the wrong place.
class PlatformSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("real/d/f.bin", kContent);
    temp_.WriteFile("real/d/sub/x.txt", "x");
    temp_.WriteFile("real/dx.txt", "dx");
    temp_.WriteFile("decoy/d/f.bin", "decoy");
    temp_.WriteFile("decoy/dy.txt", "dy");
    cwd_ = std::make_unique<CurrentDirectory>(temp_ / "decoy");
  }
  void TearDown() override { cwd_.reset(); }

  void RemoveAll(const std::string& relative) const {
    std::error_code ignored;
    std::filesystem::remove_all(U8(temp_ / relative), ignored);
  }

  // Sweeps one way of opening a file: open makes the call, and after every run
  // the handle is closed and the tree put back as SetUp left it.
  template <typename Open>
  void SweepOpen(const char* label, int32_t mode, const std::vector<std::string>& mayStay,
                 const std::string& content, Open open) {
    SCOPED_TRACE(label);
    veskfsFileHandle* file = nullptr;
    PlatformSweep sweep;
    sweep.attempt = [&] {
      file = open();
      return file != nullptr;
    };
    sweep.check = [&](bool succeeded) {
      if (succeeded) ExpectOpenAsMode(file, mode, content);
    };
    sweep.cleanup = [&] {
      veskfsCloseFile(file);
      file = nullptr;
      RemoveAll("real/d/new");
      temp_.WriteFile("real/d/f.bin", kContent);
    };
    sweep.tree = &temp_;
    sweep.mayStay = mayStay;
    SweepPlatformCalls(sweep, label);
  }

  // Sweeps one way of making an enumeration: a successful run must walk names.
  template <typename Create>
  void SweepEnum(const std::string& label, const std::set<std::string>& names, Create create) {
    SCOPED_TRACE(label);
    veskfsEnumHandle* e = nullptr;
    PlatformSweep sweep;
    sweep.attempt = [&] {
      e = create();
      return e != nullptr;
    };
    sweep.check = [&](bool succeeded) {
      if (succeeded) {
        EXPECT_EQ(Walk(e), names);
      }
    };
    sweep.cleanup = [&] {
      veskfsCloseEnum(e);
      e = nullptr;
    };
    sweep.tree = &temp_;
    SweepPlatformCalls(sweep, label);
  }

  // What a handle opened on real/d/f.bin in mode shows: the content at its start
  // for the reading modes, a working write for the others.
  static void ExpectOpenAsMode(veskfsFileHandle* file, int32_t mode, const std::string& content) {
    ASSERT_NE(file, nullptr);
    if (mode == 1 || mode == 2) {
      EXPECT_EQ(veskfsWrite(file, "abc", 3), 3u);
      return;
    }
    char buffer[64] = {};
    const uint32_t got = veskfsRead(file, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got), content);
  }

  static constexpr char kContent[] = "content of f";
  TempDir temp_;
  std::unique_ptr<CurrentDirectory> cwd_;
};

TEST_F(PlatformSweepTest, OpenDir) {
  for (const char* suffix : {"", "/", ":"}) {
    SCOPED_TRACE(suffix);
    const std::string path = temp_ / "real/d" + suffix;
    veskfsDirHandle* dir = nullptr;
    PlatformSweep sweep;
    sweep.attempt = [&] {
      dir = veskfsOpenDir(path.c_str());
      return dir != nullptr;
    };
    sweep.check = [&](bool succeeded) {
      if (!succeeded) return;
      veskfsBool exists = 0;
      EXPECT_TRUE(veskfsIsFileExist(dir, "f.bin", &exists));
      EXPECT_TRUE(exists) << "the handle is not on real/d";
    };
    sweep.cleanup = [&] {
      veskfsCloseDir(dir);
      dir = nullptr;
    };
    sweep.tree = &temp_;
    SweepPlatformCalls(sweep, std::string("real/d") + suffix);
  }
}

struct OpenCase {
  const char* label;
  const char* path;  // below the temporary directory
  int32_t mode;
  std::vector<std::string> mayStay;
  std::string content;  // what the file holds once opened
};

TEST_F(PlatformSweepTest, CreateFile) {
  const OpenCase cases[] = {
      {"existing, mode 0", "real/d/f.bin", 0, {}, kContent},
      {"existing, mode 3", "real/d/f.bin", 3, {}, kContent},
      {"existing, mode 1 truncates", "real/d/f.bin", 1, {}, ""},
      {"existing, mode 5", "real/d/f.bin", 5, {}, kContent},
      {"new, mode 1", "real/d:new/sub/f.bin", 1, {"real/d/new/", "real/d/new/sub/"}, ""},
      {"new, mode 4", "real/d:new/f.bin", 4, {"real/d/new/"}, ""},
  };
  for (const OpenCase& c : cases) {
    const std::string path = temp_ / c.path;
    SweepOpen(c.label, c.mode, c.mayStay, c.content,
              [&] { return veskfsCreateFile(path.c_str(), c.mode); });
  }
}

TEST_F(PlatformSweepTest, CreateFileIndir) {
  const OpenCase cases[] = {
      {"existing, mode 0", "d/f.bin", 0, {}, kContent},
      {"existing, mode 2", "d/f.bin", 2, {}, ""},
      {"new, mode 1", "d/new/sub/f.bin", 1, {"real/d/new/", "real/d/new/sub/"}, ""},
      {"new, mode 5", "d/new/f.bin", 5, {"real/d/new/"}, ""},
  };
  veskfsDirHandle* dir = veskfsOpenDir((temp_ / "real").c_str());
  ASSERT_NE(dir, nullptr);
  for (const OpenCase& c : cases) {
    SweepOpen(c.label, c.mode, c.mayStay, c.content,
              [&] { return veskfsCreateFileIndir(dir, c.path, c.mode); });
  }
  veskfsCloseDir(dir);
}

// A path that cannot be converted into the OS's form cannot be asked about;
// cutting it at its ':' as a name that does not exist could open or make
// something else. Only Windows refuses a path (one that is not valid UTF-8):
// a POSIX path is its bytes. (A failed attribute query looks the same as a
// missing entry, and does cut there: the query cannot tell the two apart.)
TEST_F(PlatformSweepTest, CreateFileWhosePathCannotBeConverted) {
#ifndef _WIN32
  GTEST_SKIP() << "every POSIX path converts: its bytes are the path";
#else
  temp_.WriteFile("real/a/b/f.bin", "another file");
  const std::string before = temp_.Listing();
  for (const int32_t mode : {0, 1, 4}) {
    SCOPED_TRACE(mode);
    const std::string path = temp_ / "real/a:b/\xFF.bin";
    veskfsClearError();
    veskfsFileHandle* file = veskfsCreateFile(path.c_str(), mode);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(veskfsLastError(), VESKFS_ERR_BAD_NAME);
    veskfsCloseFile(file);
  }
  EXPECT_EQ(temp_.Listing(), before) << "nothing made";
#endif
}

// Not a creating function, but the same conversion: a path that cannot be
// converted must not be taken for the directory's own root.
TEST_F(PlatformSweepTest, MissingEntryNeverExists) {
  veskfsDirHandle* dir = veskfsOpenDir((temp_ / "real").c_str());
  ASSERT_NE(dir, nullptr);
  for (auto* query : {veskfsIsFileExist, veskfsIsDirectoryExist}) {
    veskfsBool exists = 0;
    PlatformSweep sweep;
    sweep.prepare = [&] { exists = 7; };
    sweep.attempt = [&] { return query(dir, "missing", &exists) != 0; };
    sweep.check = [&](bool succeeded) {
      if (succeeded) {
        EXPECT_EQ(exists, 0);
      }
    };
    SweepPlatformCalls(sweep, query == veskfsIsFileExist ? "file" : "directory");
  }
  veskfsCloseDir(dir);
}

// A failing stat leaves the record untouched and gives a reason; one that
// succeeds tells the entry right.
TEST_F(PlatformSweepTest, Stat) {
  veskfsDirHandle* dir = veskfsOpenDir((temp_ / "real").c_str());
  ASSERT_NE(dir, nullptr);
  const struct {
    const char* path;
    int32_t type;
  } cases[] = {
      {"dx.txt", VESKFS_TYPE_FILE}, {"d", VESKFS_TYPE_DIRECTORY}, {"missing", VESKFS_TYPE_MISSING}};
  for (const auto& c : cases) {
    veskfsInfo info;
    PlatformSweep sweep;
    sweep.prepare = [&] {
      info.type = -7;
      veskfsClearError();
    };
    sweep.attempt = [&] { return veskfsStat(dir, c.path, &info) != 0; };
    sweep.check = [&](bool succeeded) {
      if (succeeded) {
        EXPECT_EQ(info.type, c.type);
      } else {
        EXPECT_EQ(info.type, -7) << "a failed stat wrote the record";
        EXPECT_NE(veskfsLastError(), VESKFS_ERR_NONE) << "a failed stat gave no reason";
      }
    };
    SweepPlatformCalls(sweep, c.path);
  }
  veskfsCloseDir(dir);
}

struct EnumCase {
  const char* path;
  std::set<std::string> names;
};

TEST_F(PlatformSweepTest, CreateEnum) {
  const EnumCase cases[] = {
      {"real/d/", {"f.bin", "sub/"}},
      {"real/d", {"dd/", "ddx.txt"}},  // the entries of real/ that begin with d
  };
  for (const EnumCase& c : cases) {
    const std::string path = temp_ / c.path;
    SweepEnum(c.path, c.names, [&] { return veskfsCreateEnum(path.c_str()); });
  }
}

TEST_F(PlatformSweepTest, CreateEnumIndir) {
  const EnumCase cases[] = {
      {"", {"d/", "dx.txt"}},
      {"d/", {"d/f.bin", "d/sub/"}},
      {"d", {"dd/", "ddx.txt"}},
  };
  veskfsDirHandle* dir = veskfsOpenDir((temp_ / "real").c_str());
  ASSERT_NE(dir, nullptr);
  for (const EnumCase& c : cases) {
    SweepEnum(std::string("[") + c.path + "]", c.names,
              [&] { return veskfsCreateEnumIndir(dir, c.path); });
  }
  veskfsCloseDir(dir);
}

// The file operations, on one handle opened (before any fault) in mode 3.
class FileOpSweep : public PlatformSweepTest {
 protected:
  void SetUp() override {
    PlatformSweepTest::SetUp();
    for (int i = 0; i < 64; ++i) data_.push_back(static_cast<char>('A' + i % 26));
    temp_.WriteFile("real/data.bin", data_);
    file_ = veskfsCreateFile((temp_ / "real/data.bin").c_str(), 3);
    ASSERT_NE(file_, nullptr);
    // The handle's buffer, made by its first read, is the handle's for its
    // life: made here, before any sweep counts what is left.
    char byte;
    ASSERT_EQ(veskfsRead(file_, &byte, 1), 1u);
    ASSERT_EQ(veskfsSeek(file_, 0, 0), 0);
  }
  void TearDown() override {
    veskfsCloseFile(file_);
    PlatformSweepTest::TearDown();
  }

  std::string data_;
  veskfsFileHandle* file_ = nullptr;
};

TEST_F(FileOpSweep, Read) {
  char buffer[64];
  uint32_t got = 0;
  PlatformSweep sweep;
  sweep.prepare = [&] {
    ASSERT_EQ(veskfsSeek(file_, 0, 0), 0);
    std::memset(buffer, 0, sizeof buffer);
  };
  sweep.attempt = [&] {
    got = veskfsRead(file_, buffer, sizeof buffer);
    return got == sizeof buffer;
  };
  sweep.check = [&](bool) {
    ASSERT_LE(got, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got), data_.substr(0, got)) << "a short read gave wrong bytes";
    EXPECT_EQ(veskfsTell(file_), static_cast<int32_t>(got)) << "the position is not after them";
  };
  SweepPlatformCalls(sweep);
}

// A write is taken into the handle's buffer and reaches the OS at the flush:
// both are swept, on a handle of each run's own (a failed write is remembered
// for the handle's life). The count is what was taken; what reached the file
// is a start of it, and the rest of the file is as it was.
TEST_F(FileOpSweep, Write) {
  const std::string other(64, '#');
  veskfsFileHandle* file = nullptr;
  uint32_t got = 0;
  PlatformSweep sweep;
  sweep.prepare = [&] {
    temp_.WriteFile("real/data.bin", data_);
    file = veskfsCreateFile((temp_ / "real/data.bin").c_str(), 3);
    ASSERT_NE(file, nullptr);
  };
  sweep.attempt = [&] {
    got = veskfsWrite(file, other.data(), static_cast<uint32_t>(other.size()));
    return got == other.size() && veskfsFlush(file) == 1;
  };
  sweep.check = [&](bool succeeded) {
    ASSERT_LE(got, other.size());
    EXPECT_EQ(veskfsTell(file), static_cast<int32_t>(got));
    // What reached the file is a start of what was counted, and the rest is as
    // it was.
    const std::string back = temp_.ReadFile("real/data.bin");
    ASSERT_EQ(back.size(), data_.size());
    size_t written = 0;
    while (written < got && back[written] == '#') ++written;
    EXPECT_EQ(back, other.substr(0, written) + data_.substr(written));
    if (succeeded) {
      EXPECT_EQ(written, other.size());
    } else {
      EXPECT_EQ(veskfsFlush(file), 0) << "a failed write was forgotten";
    }
  };
  sweep.cleanup = [&] { veskfsCloseFile(file); };
  SweepPlatformCalls(sweep);
}

TEST_F(FileOpSweep, TellAndSeek) {
  int32_t told = 0;
  PlatformSweep tell;
  tell.prepare = [&] { ASSERT_EQ(veskfsSeek(file_, 10, 0), 0); };
  tell.attempt = [&] {
    told = veskfsTell(file_);
    return told == 10;
  };
  tell.check = [&](bool succeeded) {
    if (!succeeded) {
      EXPECT_EQ(told, -1);
    }
  };
  tell.makesNoCalls = true;  // the library keeps a file's position
  SweepPlatformCalls(tell, "tell");

  int32_t result = 0;
  PlatformSweep seek;
  seek.prepare = [&] { ASSERT_EQ(veskfsSeek(file_, 5, 0), 0); };
  seek.attempt = [&] {
    result = veskfsSeek(file_, 20, 0);
    return result == 0;
  };
  seek.check = [&](bool succeeded) {
    EXPECT_EQ(veskfsTell(file_), succeeded ? 20 : 5) << "a failed seek moved the position";
  };
  seek.makesNoCalls = true;
  SweepPlatformCalls(seek, "seek");
}

// Each run takes a handle of its own: a failed flush is remembered for the life
// of the handle. A run whose flush failed must go on reporting it; one that
// succeeded has put the bytes in the file.
// The 64-bit position and the size: a failure gives -1 (non-zero for the
// seek) and a reason, and leaves the position where it was.
TEST_F(FileOpSweep, SixtyFourBitPositionAndSize) {
  int64_t value = 0;
  // The position is the library's own: only the size asks the OS.
  const struct {
    std::function<bool()> call;
    bool makesNoCalls;
  } calls[] = {
      {[&] { return (value = veskfsTell64(file_)) == 10; }, true},
      {[&] { return (value = veskfsSeek64(file_, 20, 0)) == 0; }, true},
      {[&] { return (value = veskfsSize(file_)) == 64; }, false},
  };
  for (const auto& [call, makesNoCalls] : calls) {
    PlatformSweep sweep;
    sweep.makesNoCalls = makesNoCalls;
    sweep.prepare = [&] {
      ASSERT_EQ(veskfsSeek(file_, 10, 0), 0);
      veskfsClearError();
    };
    sweep.attempt = call;
    sweep.check = [&](bool succeeded) {
      if (succeeded) return;
      EXPECT_NE(value, 0) << "a failure reported as success";
      EXPECT_NE(veskfsLastError(), VESKFS_ERR_NONE) << "a failure gave no reason";
      EXPECT_EQ(veskfsTell64(file_), 10) << "a failed call moved the file";
    };
    SweepPlatformCalls(sweep);
  }
}

TEST_F(FileOpSweep, Flush) {
  const std::string path = temp_ / "real/flushed.bin";
  veskfsFileHandle* file = nullptr;
  PlatformSweep sweep;
  sweep.prepare = [&] {
    file = veskfsCreateFile((temp_ / "real:flushed.bin").c_str(), 1);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(veskfsWrite(file, data_.data(), 64), 64u);
  };
  sweep.attempt = [&] { return veskfsFlush(file) == 1; };
  sweep.check = [&](bool succeeded) {
    if (succeeded) {
      EXPECT_EQ(temp_.ReadFile("real/flushed.bin"), data_);
    } else {
      EXPECT_EQ(veskfsFlush(file), 0) << "a failed flush was forgotten";
    }
  };
  sweep.cleanup = [&] { veskfsCloseFile(file); };
  SweepPlatformCalls(sweep);
}

// The handle is released whatever fails (the sweep counts what is left).
TEST_F(FileOpSweep, CloseFileChecked) {
  veskfsFileHandle* file = nullptr;
  PlatformSweep sweep;
  sweep.prepare = [&] {
    file = veskfsCreateFile((temp_ / "real:closed.bin").c_str(), 1);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(veskfsWrite(file, data_.data(), 64), 64u);
  };
  sweep.attempt = [&] { return veskfsCloseFileChecked(file) == 1; };
  sweep.check = [&](bool succeeded) {
    if (succeeded) {
      EXPECT_EQ(temp_.ReadFile("real/closed.bin"), data_);
    }
  };
  SweepPlatformCalls(sweep);
}

TEST_F(FileOpSweep, ErrorMakesOnlyTheEndOfFileQuery) {
  PlatformSweep sweep;
  sweep.prepare = [&] {
    ASSERT_EQ(veskfsSeek(file_, 0, 2), 0);
    char byte;
    ASSERT_EQ(veskfsRead(file_, &byte, 1), 0u);
  };
  sweep.attempt = [&] { return veskfsError(file_) == 1; };
  sweep.makesNoCalls = true;
  SweepPlatformCalls(sweep);
}

// The enumeration functions, on one handle over real/.
class EnumOpSweep : public PlatformSweepTest {
 protected:
  void SetUp() override {
    PlatformSweepTest::SetUp();
    e_ = veskfsCreateEnum((temp_ / "real/").c_str());
    ASSERT_NE(e_, nullptr);
  }
  void TearDown() override {
    veskfsCloseEnum(e_);
    PlatformSweepTest::TearDown();
  }

  // The name of the current entry, or "" when there is none.
  std::string Current() const {
    char* name = nullptr;
    if (!veskfsGetName(e_, &name)) return "";
    std::string text = name;
    veskfsFreeName(name);
    return text;
  }

  veskfsEnumHandle* e_ = nullptr;
};

TEST_F(EnumOpSweep, MoveNext) {
  // From before the first entry (the search starts), and from the first entry
  // (it goes on). A step that fails ends the walk; Reset starts it again.
  for (const int stepsBefore : {0, 1}) {
    SCOPED_TRACE(stepsBefore);
    std::string before;
    bool moved = false;
    PlatformSweep sweep;
    sweep.prepare = [&] {
      veskfsReset(e_);
      for (int i = 0; i < stepsBefore; ++i) ASSERT_TRUE(veskfsMoveNext(e_));
      before = Current();
    };
    sweep.attempt = [&] {
      moved = veskfsMoveNext(e_) != 0;
      return moved;
    };
    sweep.check = [&](bool succeeded) {
      const std::string now = Current();
      if (succeeded) {
        EXPECT_TRUE(now == "d" || now == "dx.txt") << now;
        EXPECT_NE(now, before);
      } else {
        EXPECT_EQ(now, "") << "a failed step left an entry current";
        EXPECT_FALSE(veskfsMoveNext(e_)) << "the walk goes on after a failed step";
      }
    };
    sweep.cleanup = [&] { veskfsReset(e_); };
    SweepPlatformCalls(sweep, stepsBefore == 0 ? "first" : "next");
  }
}

TEST_F(EnumOpSweep, NamesMakeNoPlatformCalls) {
  for (auto* get : {veskfsGetName, veskfsGetFullName}) {
    char* name = nullptr;
    PlatformSweep sweep;
    sweep.prepare = [&] {
      veskfsReset(e_);
      ASSERT_TRUE(veskfsMoveNext(e_));
    };
    sweep.attempt = [&] { return get(e_, &name) != 0; };
    sweep.cleanup = [&] {
      veskfsFreeName(name);
      name = nullptr;
      veskfsReset(e_);
    };
    sweep.makesNoCalls = true;
    SweepPlatformCalls(sweep, get == veskfsGetName ? "GetName" : "GetFullName");
  }
}

// The user folder: a failing run gives 0, and leaves at most the folders above
// the application's own; the program's folder, one call.
TEST(FolderSweep, PrefDirAndBaseDir) {
  TempDir temp;
#ifdef _WIN32
  const ScopedEnvironment data("APPDATA", temp / "data");
#else
  const ScopedEnvironment data("XDG_DATA_HOME", temp / "data");
#endif
  const std::string expected = temp / "data/Studio/Game/";
  std::string buffer(expected.size() + 1, '#');
  PlatformSweep pref;
  pref.attempt = [&] {
    return veskFSGetPrefDir("Studio", "Game", &buffer[0], static_cast<uint32_t>(buffer.size())) ==
           expected.size();
  };
  pref.check = [&](bool succeeded) {
    if (succeeded) {
      EXPECT_EQ(buffer.compare(0, expected.size(), expected), 0);
    }
    EXPECT_EQ(temp.IsDir("data/Studio/Game"), succeeded);
  };
  pref.cleanup = [&] {
    std::error_code ignored;
    std::filesystem::remove_all(U8(temp / "data"), ignored);
  };
  pref.tree = &temp;
  pref.mayStay = {"data/", "data/Studio/"};
  SweepPlatformCalls(pref, "pref dir");
  PlatformSweep base;
  base.attempt = [] { return veskFSGetBaseDir(nullptr, 0) != 0; };
  SweepPlatformCalls(base, "base dir");
}

}  // namespace
}  // namespace veskfs::test
