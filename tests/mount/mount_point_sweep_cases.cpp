// Out of memory in the calls that arrange a name's roots: a root mounted at a
// mount point or in front of the others, one root taken out, and the answers
// of veskFSGetMountRoots and veskFSWhichRoot. Each allocation is made to fail
// in turn; a failed run gives the failure value and leaves the name's roots as
// they were. Linked into the allocation-sweep binary.
#include <gtest/gtest.h>

#include <string>

#include "mount/mount_fixture.h"
#include "support/alloc_fault.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// Longer than any short-string buffer, so that copying the name allocates.
constexpr char kSwept[] = "a-mount-name-long-enough-to-allocate:";

class MountPointSweep : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    temp_.WriteFile("base/base.txt", "base");
    temp_.WriteFile("mod/mod.txt", "mod");
    Mount(kSwept, temp_ / "base");
    rootsBefore_ = RootsOf(kSwept);
  }

  // veskFSGetMountRoots(name) whole; called outside the measured attempts.
  static std::string RootsOf(const char* name) {
    const uint32_t length = veskFSGetMountRoots(name, nullptr, 0);
    std::string text(length + 1, '\0');
    if (length != 0) veskFSGetMountRoots(name, &text[0], length + 1);
    text.resize(length);
    return text;
  }

  // Back to the base root alone.
  void Restore() {
    veskFSUnmountPath(kSwept);
    veskFSMountPath(kSwept, (temp_ / "base").c_str());
    EXPECT_EQ(RootsOf(kSwept), rootsBefore_);
  }

  std::string rootsBefore_;
};

TEST_F(MountPointSweep, MountAtAPointAndInFront) {
  const std::string mod = temp_ / "mod";
  const struct {
    const char* label;
    std::string name;
    uint32_t flags;
  } cases[] = {
      {"at a point, after", std::string(kSwept) + "a\\long-enough-mount-point/",
       VESKFS_MOUNT_APPEND},
      {"in front", kSwept, VESKFS_MOUNT_PREPEND | VESKFS_MOUNT_READ_ONLY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    bool made = false;
    SweepAllocations(
        [&] {
          made = veskFSMount(c.name.c_str(), mod.c_str(), c.flags) != 0;
          return made;
        },
        [&] {
          if (!made) {
            EXPECT_EQ(RootsOf(kSwept), rootsBefore_);
          }
          Restore();
        },
        c.label);
  }
}

TEST_F(MountPointSweep, UnmountOneRoot) {
  const std::string mod = temp_ / "mod";
  ASSERT_TRUE(MountWith(kSwept, mod, VESKFS_MOUNT_APPEND));
  const std::string layered = RootsOf(kSwept);
  // Spelt otherwise than mounted: the identity is asked for too.
  const std::string spelt = temp_.path() + "\\.\\mod";
  bool removed = false;
  SweepAllocations(
      [&] {
        removed = veskFSUnmountRoot(kSwept, spelt.c_str()) != 0;
        return removed;
      },
      [&] {
        EXPECT_EQ(RootsOf(kSwept), removed ? rootsBefore_ : layered);
        if (removed) {
          EXPECT_EQ(veskFSMount(kSwept, mod.c_str(), VESKFS_MOUNT_APPEND), 1);
        }
      },
      "one root");
}

TEST_F(MountPointSweep, RootsAndWhichRoot) {
  ASSERT_TRUE(MountWith(std::string(kSwept) + "mods/", temp_ / "mod", VESKFS_MOUNT_PREPEND));
  const std::string roots = RootsOf(kSwept);
  const std::string base = temp_ / "base";
  std::string buffer(roots.size() + 1, '#');
  SweepAllocations(
      [&] {
        return veskFSGetMountRoots(kSwept, &buffer[0], static_cast<uint32_t>(buffer.size())) ==
                   roots.size() &&
               buffer.compare(0, roots.size(), roots) == 0;
      },
      [] {}, "roots");
  const std::string path = std::string(kSwept) + "mods\\mod.txt";  // copied: a backslash
  const std::string mod = temp_ / "mod";
  SweepAllocations(
      [&] {
        return veskFSWhichRoot(path.c_str(), &buffer[0], static_cast<uint32_t>(buffer.size())) ==
                   mod.size() &&
               buffer.compare(0, mod.size(), mod) == 0;
      },
      [] {}, "which root");
}

}  // namespace
}  // namespace veskfs::test
