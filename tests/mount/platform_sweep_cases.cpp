// Platform calls that fail, in the mount functions and the stream stubs: each
// call into the platform table is made to fail in turn, once and for good.
// Every such run must give the function's failure value (a short count for a
// stub's read and write), leave nothing allocated or open, leave the mount
// table as it was, and leave on disk only the directories made before a failed
// second open. Linked into the platform-sweep binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "mount/mount_fixture.h"
#include "support/platform_fault.h"
#include "support/set_time.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

class MountPlatformSweep : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("d/f.bin", kContent);
    temp_.MakeDir("held");
    Mount("held:", temp_ / "held");  // a mount every run must leave as it is
  }

  void ExpectHeldMountIntact() const { EXPECT_EQ(Translate("held:x"), temp_ / "held/x"); }

  void RemoveAll(const std::string& relative) const {
    std::error_code ignored;
    std::filesystem::remove_all(U8(temp_ / relative), ignored);
  }

  // Sweeps one stub open: a stub that opened reads kContent (modes 0 and 3)
  // or writes; each run ends by removing d/new and restoring d/f.bin.
  struct StubCase {
    const char* label;
    const char* path;
    int32_t mode;
    std::vector<std::string> mayStay;
  };
  void SweepStubOpen(const StubCase& c) {
    SCOPED_TRACE(c.label);
    StreamStub* stub = nullptr;
    PlatformSweep sweep;
    sweep.attempt = [&] {
      stub = veskFSCreateStub(c.path, c.mode);
      return stub != nullptr;
    };
    sweep.check = [&](bool succeeded) {
      if (!succeeded) return;
      if (c.mode == 0 || c.mode == 3) {
        char buffer[64] = {};
        const uint32_t got = stub->read(stub->file, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, got), kContent);
      } else {
        EXPECT_EQ(stub->write(stub->file, "abc", 3), 3u);
      }
    };
    sweep.cleanup = [&] {
      veskFSDeleteStub(stub);
      stub = nullptr;
      RemoveAll("d/new");
      temp_.WriteFile("d/f.bin", kContent);
    };
    sweep.tree = &temp_;
    sweep.mayStay = c.mayStay;
    SweepPlatformCalls(sweep, c.label);
  }

  static constexpr char kContent[] = "content of f";
};

TEST_F(MountPlatformSweep, MountPath) {
  const std::string name = "swept:";
  const std::string dir = temp_ / "d";
  const size_t sizeBefore = GetMountTable().size();
  PlatformSweep sweep;
  sweep.attempt = [&] {
    veskFSMountPath(name.c_str(), dir.c_str());
    return GetMountTable().count(name) == 1;
  };
  sweep.check = [&](bool succeeded) {
    if (succeeded) {
      EXPECT_EQ(Translate("swept:x"), temp_ / "d/x");
    } else {
      EXPECT_EQ(GetMountTable().size(), sizeBefore);
    }
    ExpectHeldMountIntact();
  };
  sweep.cleanup = [&] { veskFSUnmountPath(name.c_str()); };
  sweep.tree = &temp_;
  SweepPlatformCalls(sweep);
}

TEST_F(MountPlatformSweep, VeskToSyspathMakesNoPlatformCalls) {
  const std::string expected = temp_ / "held/a/b.txt";
  char buffer[512];
  PlatformSweep sweep;
  sweep.attempt = [&] {
    return veskFSVeskToSyspath("held:a\\b.txt", buffer, sizeof buffer) == expected.size() &&
           std::strcmp(buffer, expected.c_str()) == 0;
  };
  sweep.makesNoCalls = true;
  SweepPlatformCalls(sweep);
}

TEST_F(MountPlatformSweep, CreateStub) {
  Mount("app:", temp_ / "d");
  const StubCase cases[] = {
      {"default mount, mode 0", "f.bin", 0, {}},
      {"named mount, mode 3", "app:f.bin", 3, {}},
      {"existing, mode 2", "app:f.bin", 2, {}},
      {"making directories, mode 1", "app:new\\sub\\f.bin", 1, {"d/new/", "d/new/sub/"}},
  };
  for (const StubCase& c : cases) SweepStubOpen(c);
  ExpectHeldMountIntact();
}

// A wrong-case open through a case-insensitive mount whose directories have
// settled times: each run's failure may fall on a stamp, a listing, or an
// existence test, before or after a listing is kept; the second sweep runs
// with every listing kept.
TEST_F(MountPlatformSweep, CaseInsensitiveMountWithRememberedListings) {
  temp_.WriteFile("ci/Levels/One.TXT", kContent);
  ASSERT_TRUE(veskFSMount("ci:", (temp_ / "ci").c_str(), VESKFS_MOUNT_CASE_INSENSITIVE));
  for (const char* dir : {"ci", "ci/Levels"})
    ASSERT_TRUE(SetModifiedTime(temp_ / dir, SecondsNow() - 3600)) << dir;
  const StubCase cases[] = {
      {"listings read", "ci:levels/ONE.txt", 0, {}},
      {"listings kept", "ci:LEVELS/one.TXT", 0, {}},
  };
  for (const StubCase& c : cases) SweepStubOpen(c);
  veskFSUnmountPath("ci:");
  ExpectHeldMountIntact();
}

// Through a name with two roots, the first read-only and looked up without
// regard to case: a wrong-case open (existence tests, then listings of each
// directory that missed), a write into the second root, and a listing of the
// union.
TEST_F(MountPlatformSweep, LayeredCaseInsensitiveMount) {
  temp_.WriteFile("ro/Levels/One.TXT", kContent);
  temp_.WriteFile("d/levels/two.txt", kContent);
  ASSERT_TRUE(veskFSMount("lay:", (temp_ / "ro").c_str(),
                          VESKFS_MOUNT_READ_ONLY | VESKFS_MOUNT_CASE_INSENSITIVE));
  ASSERT_TRUE(veskFSMount("lay:", (temp_ / "d").c_str(), VESKFS_MOUNT_APPEND));
  const StubCase cases[] = {
      {"wrong case, mode 0", "lay:levels/one.txt", 0, {}},
      {"second root, mode 0", "lay:levels/two.txt", 0, {}},
      {"write into the second root", "lay:new/f.bin", 1, {"d/new/"}},
  };
  for (const StubCase& c : cases) SweepStubOpen(c);

  veskfsEnumHandle* walk = nullptr;
  PlatformSweep listing;
  listing.attempt = [&] {
    walk = veskFSCreateEnum("lay:");
    return walk != nullptr;
  };
  // A search that fails reads as the end of its directory (the platform's
  // search tells the two apart no better), so a listing made meanwhile may
  // miss a root's names; it never holds a name twice or one that is not there.
  listing.check = [&](bool succeeded) {
    if (!succeeded) return;
    std::vector<std::string> names;
    while (veskfsMoveNext(walk)) {
      char* full = nullptr;
      if (veskfsGetFullName(walk, &full)) names.push_back(full);
      veskfsFreeName(full);
    }
    std::sort(names.begin(), names.end());
    EXPECT_TRUE(std::adjacent_find(names.begin(), names.end()) == names.end());
    for (const std::string& name : names) {
      EXPECT_TRUE(name == "lay:Levels/" || name == "lay:levels/" || name == "lay:f.bin") << name;
    }
  };
  listing.cleanup = [&] {
    veskfsCloseEnum(walk);
    walk = nullptr;
  };
  listing.tree = &temp_;
  SweepPlatformCalls(listing, "listing");
  veskFSUnmountPath("lay:");
  ExpectHeldMountIntact();
}

TEST_F(MountPlatformSweep, CreateDirectory) {
  const std::string path = temp_ / "d\\made";
  PlatformSweep sweep;
  sweep.attempt = [&] { return veskFSCreateDirectory(path.c_str()) == 1; };
  sweep.check = [&](bool succeeded) { EXPECT_EQ(temp_.IsDir("d/made"), succeeded); };
  sweep.cleanup = [&] { RemoveAll("d/made"); };
  sweep.tree = &temp_;
  SweepPlatformCalls(sweep);
}

// With a read-only root mounted the OS is asked what the path resolves to
// first: a failure there makes nothing.
TEST_F(MountPlatformSweep, CreateDirectoryBesideAReadOnlyRoot) {
  ASSERT_TRUE(MountWith("ro:", temp_ / "d", VESKFS_MOUNT_READ_ONLY));
  const std::string path = temp_ / "made";
  PlatformSweep sweep;
  sweep.attempt = [&] { return veskFSCreateDirectory(path.c_str()) == 1; };
  sweep.check = [&](bool succeeded) { EXPECT_EQ(temp_.IsDir("made"), succeeded); };
  sweep.cleanup = [&] { RemoveAll("made"); };
  sweep.tree = &temp_;
  SweepPlatformCalls(sweep);
}

// The callbacks of one stub opened (before any fault) in mode 3.
TEST_F(MountPlatformSweep, StubCallbacks) {
  Mount("app:", temp_ / "d");
  StubPtr stub = OpenStub("app:f.bin", 3);
  ASSERT_NE(stub, nullptr);
  void* const file = stub->file;
  const std::string content = kContent;
  const auto length = static_cast<uint32_t>(content.size());
  // The file's buffer, made by its first read, is the file's for its life:
  // made here, before any sweep counts what is left.
  char first;
  ASSERT_EQ(stub->read(file, &first, 1), 1u);

  char buffer[64];
  uint32_t got = 0;
  PlatformSweep read;
  read.prepare = [&] { ASSERT_EQ(stub->seek(file, 0, 0), 0); };
  read.attempt = [&] {
    got = stub->read(file, buffer, length);
    return got == length;
  };
  read.check = [&](bool) {
    ASSERT_LE(got, length);
    EXPECT_EQ(std::string(buffer, got), content.substr(0, got));
    EXPECT_EQ(stub->tell(file), static_cast<int32_t>(got));
  };
  SweepPlatformCalls(read, "read");

  // A write reaches the OS at the flush: both are swept, on a stub of each
  // run's own (a failed write is remembered for the file's life). What reached
  // the file is a start of what was counted.
  StreamStub* writer = nullptr;
  PlatformSweep write;
  write.prepare = [&] {
    writer = veskFSCreateStub("app:f.bin", 3);
    ASSERT_NE(writer, nullptr);
  };
  write.attempt = [&] {
    got = writer->write(writer->file, "########", 8);
    return got == 8 && veskFSFlushStub(writer) == 1;
  };
  write.check = [&](bool succeeded) {
    ASSERT_LE(got, 8u);
    EXPECT_EQ(writer->tell(writer->file), static_cast<int32_t>(got));
    const std::string back = temp_.ReadFile("d/f.bin");
    ASSERT_EQ(back.size(), content.size());
    size_t written = 0;
    while (written < got && back[written] == '#') ++written;
    EXPECT_EQ(back, std::string(written, '#') + content.substr(written));
    if (succeeded) {
      EXPECT_EQ(written, 8u);
    }
  };
  write.cleanup = [&] {
    veskFSDeleteStub(writer);
    temp_.WriteFile("d/f.bin", content);
  };
  SweepPlatformCalls(write, "write");

  int32_t result = 0;
  PlatformSweep seek;
  seek.prepare = [&] { ASSERT_EQ(stub->seek(file, 2, 0), 0); };
  seek.attempt = [&] {
    result = stub->seek(file, -3, 2);
    return result == 0;
  };
  seek.check = [&](bool succeeded) {
    EXPECT_EQ(stub->tell(file), succeeded ? static_cast<int32_t>(length) - 3 : 2);
  };
  SweepPlatformCalls(seek, "seek");  // from the end: the OS is asked for the length

  PlatformSweep tell;
  tell.prepare = [&] { ASSERT_EQ(stub->seek(file, 4, 0), 0); };
  tell.attempt = [&] {
    result = stub->tell(file);
    return result == 4;
  };
  tell.check = [&](bool succeeded) {
    if (!succeeded) {
      EXPECT_EQ(result, -1);
    }
  };
  tell.makesNoCalls = true;  // the library keeps a file's position
  SweepPlatformCalls(tell, "tell");
}

// A stub of its own for each run: a failed flush stays failed for the life of
// the file.
TEST_F(MountPlatformSweep, FlushStubAndDeleteStubChecked) {
  Mount("app:", temp_ / "d");
  const std::string data = kContent;
  const auto length = static_cast<uint32_t>(data.size());
  StreamStub* stub = nullptr;
  const auto openAndWrite = [&] {
    stub = veskFSCreateStub("app:out.bin", 1);
    ASSERT_NE(stub, nullptr);
    ASSERT_EQ(stub->write(stub->file, data.data(), length), length);
  };

  PlatformSweep flush;
  flush.prepare = openAndWrite;
  flush.attempt = [&] { return veskFSFlushStub(stub) == 1; };
  flush.check = [&](bool succeeded) {
    if (succeeded) {
      EXPECT_EQ(temp_.ReadFile("d/out.bin"), data);
    } else {
      EXPECT_EQ(veskFSFlushStub(stub), 0) << "a failed flush was forgotten";
    }
  };
  flush.cleanup = [&] { veskFSDeleteStub(stub); };
  SweepPlatformCalls(flush, "flush");

  PlatformSweep close;
  close.prepare = openAndWrite;
  close.attempt = [&] { return veskFSDeleteStubChecked(stub) == 1; };
  close.check = [&](bool succeeded) {
    if (succeeded) {
      EXPECT_EQ(temp_.ReadFile("d/out.bin"), data);
    }
  };
  SweepPlatformCalls(close, "delete checked");
}

// An archive mounted with veskFSMount and an entry of it read whole through a
// stub: a failing call anywhere (the open, the size, a read of the tables or
// the data) fails the run, and the mount is gone or never made.
TEST_F(MountPlatformSweep, MountAnArchiveAndReadAnEntry) {
  std::string text;
  for (int i = 0; text.size() < 40000; ++i) text += "archive row " + std::to_string(i) + "\n";
  temp_.WriteFile("a.zip", MakeZip({{"x/stored.txt", "stored"}, {"x/deflated.txt", text, true}}));
  const std::string zip = temp_ / "a.zip";
  PlatformSweep sweep;
  sweep.attempt = [&] {
    if (veskFSMount("zip:", zip.c_str(), 0) == 0) return false;
    StubPtr stub = OpenStub("zip:x/deflated.txt", 0);
    if (!stub) return false;
    std::string read(text.size() + 1, '\0');
    const uint32_t n = stub->read(stub->file, &read[0], static_cast<uint32_t>(read.size()));
    return n == text.size() && read.compare(0, n, text) == 0;
  };
  sweep.check = [&](bool) { ExpectHeldMountIntact(); };
  sweep.cleanup = [&] { veskFSUnmountPath("zip:"); };
  sweep.tree = &temp_;
  SweepPlatformCalls(sweep);
}

// The changes to a tree through a layered, case-insensitive name: a failing
// run changes nothing (a new directory's parents may stay), and a run that
// absorbed the fault made the change.
TEST_F(MountPlatformSweep, TreeChanges) {
  temp_.WriteFile("d/g/x.bin", "x");
  temp_.WriteFile("base/b.bin", "base");
  ASSERT_TRUE(MountWith("tree:", temp_ / "d", VESKFS_MOUNT_CASE_INSENSITIVE));
  ASSERT_TRUE(MountWith("tree:", temp_ / "base", VESKFS_MOUNT_APPEND | VESKFS_MOUNT_READ_ONLY));
  PlatformSweep rename;
  rename.attempt = [] { return veskFSRename("tree:F.bin", "tree:G/h.bin") == 1; };
  rename.check = [&](bool succeeded) {
    EXPECT_EQ(temp_.Exists("d/g/h.bin"), succeeded);
    EXPECT_NE(temp_.Exists("d/f.bin"), succeeded);
  };
  rename.cleanup = [&] {
    if (temp_.Exists("d/g/h.bin"))
      std::filesystem::rename(U8(temp_ / "d/g/h.bin"), U8(temp_ / "d/f.bin"));
  };
  rename.tree = &temp_;
  SweepPlatformCalls(rename, "rename");

  PlatformSweep remove;
  remove.attempt = [] { return veskFSRemove("tree:g/X.bin") == 1; };
  remove.check = [&](bool succeeded) { EXPECT_NE(temp_.Exists("d/g/x.bin"), succeeded); };
  remove.cleanup = [&] { temp_.WriteFile("d/g/x.bin", "x"); };
  remove.tree = &temp_;
  SweepPlatformCalls(remove, "remove");

  PlatformSweep make;
  make.attempt = [] { return veskFSMakeDirectory("tree:n/m") == 1; };
  make.check = [&](bool succeeded) { EXPECT_EQ(temp_.IsDir("d/n/m"), succeeded); };
  make.cleanup = [&] { RemoveAll("d/n"); };
  make.tree = &temp_;
  make.mayStay = {"d/n/"};
  SweepPlatformCalls(make, "make directory");
  ExpectHeldMountIntact();
}

}  // namespace
}  // namespace veskfs::test
