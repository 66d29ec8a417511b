// Out of memory in the mount functions: every allocation of veskFSMountPath,
// veskFSMount, veskFSVeskToSyspath, veskFSGetMounts, veskFSCreateEnum,
// veskFSCreateStub, the tree changes and veskFSGetPrefDir is made to fail in
// turn. Each such
// call must give its failure value, leave nothing allocated or open, and leave
// the mount table as it was. Linked into the allocation-sweep binary.
//
// The table is made on first use and kept until exit; the fixture's set-up has
// made it before any sweep measures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "mount/mount_fixture.h"
#include "support/alloc_fault.h"
#include "support/scoped_environment.h"
#include "support/set_time.h"
#include "support/stored_writer.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// Longer than any short-string buffer, so that copying the name allocates.
constexpr char kSwept[] = "a-mount-name-long-enough-to-allocate:";

class MountSweep : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.MakeDir("d");
    temp_.MakeDir("held");
    // A mount that every run must leave as it is.
    Mount("held:", temp_ / "held");
  }

  void ExpectHeldMountIntact() const { EXPECT_EQ(Translate("held:x"), temp_ / "held/x"); }

  // Sweeps veskFSMountPath(kSwept, dir). It returns nothing, so a run counts as
  // failed when the armed allocation failed inside it; the table is then
  // checked, outside the measured call, to hold exactly what it held before.
  // expected: what kSwept translates "x" to after an undisturbed call.
  void SweepMount(const std::string& dir, const std::string& expected, const char* label) {
    const std::string probe = std::string(kSwept) + "x";
    const std::string before = Translate(probe);
    const size_t sizeBefore = GetMountTable().size();
    bool failed = false;
    SweepAllocations(
        [&] {
          veskFSMountPath(kSwept, dir.c_str());
          failed = AllocationFailed();
          if (failed) return false;
          FailAllocation(0);  // the check is no part of the call swept
          return Translate(probe) == expected;
        },
        [&] {
          if (failed) {
            EXPECT_EQ(Translate(probe), before);
            EXPECT_EQ(GetMountTable().size(), sizeBefore);
            ExpectHeldMountIntact();
          }
          if (before.empty()) veskFSUnmountPath(kSwept);
        },
        label);
  }
};

TEST_F(MountSweep, MountPathOfANewName) {
  SweepMount(temp_ / "d", temp_ / "d/x", "new name");
  EXPECT_EQ(Translate(std::string(kSwept) + "x"), "");
  ExpectHeldMountIntact();
}

TEST_F(MountSweep, MountPathOfATakenName) {
  Mount(kSwept, temp_ / "held");
  SweepMount(temp_ / "d", temp_ / "held/x", "taken name");
}

TEST_F(MountSweep, VeskToSyspath) {
  Mount(kSwept, temp_ / "d");
  const std::string result = temp_ / "d/some/where.bin";
  const struct {
    const char* label;
    std::string path;
    uint32_t length;  // of the destination; 0: the length alone is asked for
  } cases[] = {
      // Each path has a backslash, so that the call copies it: one without is
      // read where it is and the translation allocates nothing to sweep.
      {"whole", std::string(kSwept) + "some\\where.bin", static_cast<uint32_t>(result.size() + 1)},
      {"length only", std::string(kSwept) + "some\\where.bin", 0},
      {"cut", std::string(kSwept) + "some\\where.bin", 5},
  };
  // Everything the attempt compares with is made before the sweep, which
  // counts every allocation made inside it.
  const std::string untouched(result.size() + 8, 'Z');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string expected = result;
    expected.resize(c.length, '\0');
    expected.resize(untouched.size(), 'Z');
    std::string buffer = untouched;
    SweepAllocations(
        [&] {
          buffer.replace(0, buffer.size(), untouched);
          const uint32_t got = veskFSVeskToSyspath(c.path.c_str(), &buffer[0], c.length);
          if (got == 0) {
            EXPECT_TRUE(buffer == untouched) << "written on failure";
            return false;
          }
          return got == result.size() && buffer == expected;
        },
        [] {}, c.label);
  }
  ExpectHeldMountIntact();
}

TEST_F(MountSweep, CreateStub) {
  temp_.WriteFile("d/f.bin", "content");
  Mount("app:", temp_ / "d");
  Mount(kSwept, temp_ / "d");
  const struct {
    const char* label;
    std::string path;
    int32_t mode;
  } cases[] = {
      {"named mount, mode 0", std::string(kSwept) + "f.bin", 0},
      {"default mount, mode 0", "f.bin", 0},
      {"making directories, mode 1", std::string(kSwept) + "new\\sub\\f.bin", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    StreamStub* stub = nullptr;
    SweepAllocations(
        [&] {
          stub = veskFSCreateStub(c.path.c_str(), c.mode);
          return stub != nullptr;
        },
        [&] {
          veskFSDeleteStub(stub);
          stub = nullptr;
          std::error_code ignored;
          std::filesystem::remove_all(U8(temp_ / "d/new"), ignored);
        },
        c.label);
  }
  EXPECT_EQ(temp_.ReadFile("d/f.bin"), "content");
  ExpectHeldMountIntact();
}

// A wrong-case open through a case-insensitive mount whose directories have
// settled times: the runs read each listing until one keeps it, then answer
// from the kept listings, which the mount allocated when it was made.
TEST_F(MountSweep, CreateStubFromRememberedListings) {
  temp_.WriteFile("ci/Levels/One.TXT", "one");
  ASSERT_TRUE(veskFSMount("ci:", (temp_ / "ci").c_str(), VESKFS_MOUNT_CASE_INSENSITIVE));
  for (const char* dir : {"ci", "ci/Levels"})
    ASSERT_TRUE(SetModifiedTime(temp_ / dir, SecondsNow() - 3600)) << dir;
  StreamStub* stub = nullptr;
  for (int round = 0; round < 2; ++round) {  // the second with every listing kept
    SweepAllocations(
        [&] {
          stub = veskFSCreateStub("ci:levels/ONE.txt", 0);
          return stub != nullptr;
        },
        [&] {
          veskFSDeleteStub(stub);
          stub = nullptr;
        },
        round == 0 ? "listings read" : "listings kept");
  }
  EXPECT_EQ(ReadThroughStub("ci:LEVELS/one.TXT"), "one");
  veskFSUnmountPath("ci:");
  ExpectHeldMountIntact();
}

// In a writing mode the open itself changes the disk (it makes or empties the
// file), so nothing may fail after it: a run that fails leaves an existing file
// as it was and makes no new one.
TEST_F(MountSweep, CreateStubInAWritingModeLeavesTheDiskAlone) {
  temp_.WriteFile("d/f.bin", "content");
  Mount(kSwept, temp_ / "d");
  for (const char* name : {"f.bin", "new.bin"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(kSwept) + name;
    StreamStub* stub = nullptr;
    SweepAllocations(
        [&] {
          stub = veskFSCreateStub(path.c_str(), 1);
          return stub != nullptr;
        },
        [&] {
          if (stub == nullptr) {
            EXPECT_EQ(temp_.ReadFile("d/f.bin"), "content");
            EXPECT_FALSE(temp_.Exists("d/new.bin"));
          }
          veskFSDeleteStub(stub);
          stub = nullptr;
          temp_.WriteFile("d/f.bin", "content");
          std::error_code ignored;
          std::filesystem::remove(U8(temp_ / "d/new.bin"), ignored);
        },
        name);
  }
}

// veskFSMount of a new name, and of a root added to a name: a failed run
// leaves the table as it was, the name's roots included.
TEST_F(MountSweep, MountWithFlags) {
  temp_.WriteFile("d/only-in-d.txt", "d");
  const std::string dir = temp_ / "d";
  const std::string probe = std::string(kSwept) + "only-in-d.txt";
  const struct {
    const char* label;
    const char* name;
    uint32_t flags;
  } cases[] = {
      {"new name", kSwept, VESKFS_MOUNT_READ_ONLY | VESKFS_MOUNT_CONFINED},
      {"a root added", "held:", VESKFS_MOUNT_APPEND | VESKFS_MOUNT_CASE_INSENSITIVE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const size_t sizeBefore = GetMountTable().size();
    const std::string reached = std::string(c.name) + "only-in-d.txt";
    SweepAllocations([&] { return veskFSMount(c.name, dir.c_str(), c.flags) != 0; },
                     [&] {
                       if (c.name == kSwept) {
                         veskFSUnmountPath(kSwept);
                       } else if (Translate(reached) == temp_ / "d/only-in-d.txt") {
                         // The root was added: start again from the held mount alone.
                         veskFSUnmountPath("held:");
                         veskFSMountPath("held:", (temp_ / "held").c_str());
                       }
                       EXPECT_EQ(GetMountTable().size(), sizeBefore);
                       ExpectHeldMountIntact();
                     },
                     c.label);
  }
  EXPECT_EQ(Translate(probe), "");
}

// An archive mounted, then one of its entries read whole through a stub.
TEST_F(MountSweep, MountAnArchiveAndReadAnEntry) {
  std::string text;
  for (int i = 0; text.size() < 40000; ++i) text += "archive row " + std::to_string(i) + "\n";
  temp_.WriteFile("a.zip", MakeZip({{"x/stored.txt", "stored"}, {"x/deflated.txt", text, true}}));
  const std::string zip = temp_ / "a.zip";
  const size_t sizeBefore = GetMountTable().size();
  // Made before the sweep: the runs count only what the library allocates.
  const std::string entry = std::string(kSwept) + "x/deflated.txt";
  std::string read(text.size() + 1, '\0');
  SweepAllocations(
      [&] {
        if (veskFSMount(kSwept, zip.c_str(), 0) == 0) return false;
        StreamStub* stub = veskFSCreateStub(entry.c_str(), 0);
        const uint32_t n =
            stub ? stub->read(stub->file, &read[0], static_cast<uint32_t>(read.size())) : 0;
        veskFSDeleteStub(stub);
        const bool good = n == text.size() && read.compare(0, n, text) == 0;
        // A failed run leaves nothing: the mount goes with it.
        if (!good) veskFSUnmountPath(kSwept);
        return good;
      },
      [&] {
        veskFSUnmountPath(kSwept);
        EXPECT_EQ(GetMountTable().size(), sizeBefore);
        ExpectHeldMountIntact();
      },
      "archive");
}

// The same for an archive of each flat format: its table read into the
// index, a directory implied where the format has them, an entry read.
TEST_F(MountSweep, MountAFlatArchiveAndReadAnEntry) {
  const std::string text(5000, 'f');
  for (const StoredFormat& format : kStoredFormats) {
    SCOPED_TRACE(format.name);
    const std::string name = format.directories ? "dir/file.txt" : "FILE.TXT";
    const std::string file = std::string("a.") + format.extension;
    temp_.WriteFile(file, format.make({{name, text}, {"OTHER", "other"}}));
    const std::string archive = temp_ / file;
    const size_t sizeBefore = GetMountTable().size();
    const std::string entry = std::string(kSwept) + name;
    std::string read(text.size() + 1, '\0');
    SweepAllocations(
        [&] {
          if (veskFSMount(kSwept, archive.c_str(), 0) == 0) return false;
          StreamStub* stub = veskFSCreateStub(entry.c_str(), 0);
          const uint32_t n =
              stub ? stub->read(stub->file, &read[0], static_cast<uint32_t>(read.size())) : 0;
          veskFSDeleteStub(stub);
          const bool good = n == text.size() && read.compare(0, n, text) == 0;
          if (!good) veskFSUnmountPath(kSwept);
          return good;
        },
        [&] {
          veskFSUnmountPath(kSwept);
          EXPECT_EQ(GetMountTable().size(), sizeBefore);
          ExpectHeldMountIntact();
        },
        format.name);
  }
}

TEST_F(MountSweep, GetMountsAndCreateEnum) {
  temp_.WriteFile("d/a.txt", "a");
  temp_.WriteFile("d/sub/b.txt", "b");
  temp_.WriteFile("held/c.txt", "c");
  Mount(kSwept, temp_ / "d");
  ASSERT_TRUE(MountWith(kSwept, temp_ / "held", VESKFS_MOUNT_APPEND));
  const std::string list = std::string(kSwept) + "\nheld:\n";  // in byte order
  std::string buffer(list.size() + 1, '#');
  SweepAllocations(
      [&] {
        return veskFSGetMounts(&buffer[0], static_cast<uint32_t>(buffer.size())) == list.size() &&
               buffer.compare(0, list.size(), list) == 0;
      },
      [] {}, "mounts");
  const std::string layered = std::string(kSwept) + "\\";  // copied: a backslash
  for (const std::string& path : {layered, std::string("held:")}) {
    SCOPED_TRACE(path);
    veskfsEnumHandle* walk = nullptr;
    SweepAllocations(
        [&] {
          walk = veskFSCreateEnum(path.c_str());
          return walk != nullptr;
        },
        [&] {
          veskfsCloseEnum(walk);
          walk = nullptr;
        },
        path);
  }
}

// The changes to a tree through a layered, case-insensitive name: a run whose
// allocation fails before the change leaves the disk as it was (a new
// directory's parents excepted, which the header allows).
TEST_F(MountSweep, TreeChanges) {
  temp_.WriteFile("d/f.bin", "content");
  temp_.WriteFile("d/g/x.bin", "x");
  temp_.WriteFile("base/b.bin", "base");
  ASSERT_TRUE(MountWith(kSwept, temp_ / "d", VESKFS_MOUNT_CASE_INSENSITIVE));
  ASSERT_TRUE(MountWith(kSwept, temp_ / "base", VESKFS_MOUNT_APPEND | VESKFS_MOUNT_READ_ONLY));
  const std::string name = kSwept;
  const std::string from = name + "F.bin", to = name + "G\\h.bin";
  // A failed run changed nothing: the cleanup finds the file where it was.
  SweepAllocations(
      [&] {
        if (veskFSRename(from.c_str(), to.c_str()) != 1) return false;
        FailAllocation(0);  // the check is no part of the call swept
        return temp_.Exists("d/g/h.bin") && !temp_.Exists("d/f.bin");
      },
      [&] {
        if (temp_.Exists("d/g/h.bin"))
          std::filesystem::rename(U8(temp_ / "d/g/h.bin"), U8(temp_ / "d/f.bin"));
        EXPECT_EQ(temp_.ReadFile("d/f.bin"), "content");
      },
      "rename");
  const std::string removed = name + "g\\X.bin";
  SweepAllocations(
      [&] {
        if (veskFSRemove(removed.c_str()) != 1) return false;
        FailAllocation(0);
        return !temp_.Exists("d/g/x.bin");
      },
      [&] { temp_.WriteFile("d/g/x.bin", "x"); }, "remove");
  const std::string made = name + "n\\m";
  SweepAllocations(
      [&] {
        if (veskFSMakeDirectory(made.c_str()) != 1) return false;
        FailAllocation(0);
        return temp_.IsDir("d/n/m");
      },
      [&] {
        std::error_code ignored;
        std::filesystem::remove_all(U8(temp_ / "d/n"), ignored);
      },
      "make directory");
  EXPECT_EQ(temp_.ReadFile("base/b.bin"), "base");
}

TEST_F(MountSweep, PrefDir) {
#ifdef _WIN32
  const ScopedEnvironment data("APPDATA", temp_ / "data");
#else
  const ScopedEnvironment data("XDG_DATA_HOME", temp_ / "data");
#endif
  const std::string expected = temp_ / "data/Studio/Game/";
  std::string buffer(expected.size() + 1, '#');
  SweepAllocations(
      [&] {
        return veskFSGetPrefDir("Studio", "Game", &buffer[0],
                                static_cast<uint32_t>(buffer.size())) == expected.size() &&
               buffer.compare(0, expected.size(), expected) == 0;
      },
      [] {}, "pref dir");
}

}  // namespace
}  // namespace veskfs::test
