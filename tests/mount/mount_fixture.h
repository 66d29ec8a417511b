// The mount table is one per process, so every test that mounts must leave it
// as it found it: the fixture unmounts each name it was asked to mount, and
// checks that the table starts and ends empty.
#ifndef VESKFS_TESTS_MOUNT_MOUNT_FIXTURE_H
#define VESKFS_TESTS_MOUNT_MOUNT_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mount/mount_table.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {

// The system path of a vesk path, fetched as a host does: the length first, then
// the text with room for its terminator. Empty when no mount is selected.
inline std::string Translate(const std::string& veskPath) {
  const uint32_t length = veskFSVeskToSyspath(veskPath.c_str(), nullptr, 0);
  if (length == 0) return std::string();
  std::string text(length + 1, '#');
  const uint32_t again = veskFSVeskToSyspath(veskPath.c_str(), &text[0], length + 1);
  EXPECT_EQ(again, length) << veskPath;
  EXPECT_EQ(text[length], '\0') << veskPath;
  text.resize(length);
  return text;
}

struct StubDeleter {
  void operator()(StreamStub* stub) const { veskFSDeleteStub(stub); }
};
using StubPtr = std::unique_ptr<StreamStub, StubDeleter>;

inline StubPtr OpenStub(const std::string& veskPath, int32_t mode) {
  return StubPtr(veskFSCreateStub(veskPath.c_str(), mode));
}

class MountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetMountTable().empty()) << "a mount was left behind by an earlier test";
  }

  void TearDown() override {
    for (const std::string& name : names_) veskFSUnmountPath(name.c_str());
    EXPECT_TRUE(GetMountTable().empty()) << "the test mounted a name it did not record";
  }

  // Mounts systemPath under name, and unmounts name when the test ends.
  void Mount(const std::string& name, const std::string& systemPath) {
    names_.push_back(name);
    veskFSMountPath(name.c_str(), systemPath.c_str());
  }

  // Whether the table holds exactly this key (names no vesk path can reach).
  static bool Stored(const std::string& key) { return GetMountTable().count(key) == 1; }

  TempDir temp_;

 private:
  std::vector<std::string> names_;
};

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_MOUNT_MOUNT_FIXTURE_H
