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

// The whole content of the file at veskPath, read through a stub; "(none)"
// when it cannot be opened for reading.
inline std::string ReadThroughStub(const std::string& veskPath) {
  StubPtr stub = OpenStub(veskPath, 0);
  if (!stub) return "(none)";
  std::string data;
  char buffer[256];
  uint32_t got;
  while ((got = stub->read(stub->file, buffer, sizeof buffer)) > 0) data.append(buffer, got);
  return data;
}

// An entry as veskFSCreateEnum lists it: the full name, which carries the
// vesk path and a '/' after a directory, and whether it is a directory.
struct Listed {
  std::string fullName;
  bool directory;
  bool operator<(const Listed& other) const { return fullName < other.fullName; }
  bool operator==(const Listed& other) const {
    return fullName == other.fullName && directory == other.directory;
  }
};

// Every entry of veskFSCreateEnum(veskPath), in the order walked; a duplicate
// shows as a second element. Sets *opened to whether a handle was given.
inline std::vector<Listed> ListVeskPath(const std::string& veskPath, bool* opened) {
  std::vector<Listed> entries;
  veskfsEnumHandle* walk = veskFSCreateEnum(veskPath.c_str());
  *opened = walk != nullptr;
  if (walk == nullptr) return entries;
  while (veskfsMoveNext(walk)) {
    char* full = nullptr;
    if (!veskfsGetFullName(walk, &full)) {
      ADD_FAILURE() << "no full name in " << veskPath;
      continue;
    }
    entries.push_back(Listed{full, veskfsIsDirectory(walk) != 0});
    veskfsFreeName(full);
  }
  veskfsCloseEnum(walk);
  return entries;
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

  // veskFSMount(name, systemPath, flags); name is unmounted when the test ends
  // whatever the answer.
  bool MountWith(const std::string& name, const std::string& systemPath, uint32_t flags) {
    names_.push_back(name);
    const veskfsBool made = veskFSMount(name.c_str(), systemPath.c_str(), flags);
    EXPECT_LE(made, 1) << "a bool is 0 or 1";
    return made != 0;
  }

  // name is unmounted when the test ends (a mount made by another call).
  void UnmountAtEnd(const std::string& name) { names_.push_back(name); }

  // Whether the table holds exactly this key (names no vesk path can reach).
  static bool Stored(const std::string& key) { return GetMountTable().count(key) == 1; }

  TempDir temp_;

 private:
  std::vector<std::string> names_;
};

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_MOUNT_MOUNT_FIXTURE_H
