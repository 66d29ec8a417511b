// Unloading the shared library: its teardown releases every remaining mount,
// and leaves the stubs alone (a stub the host never deleted keeps its file
// open). The library is loaded as a host loads it, and this program's counting
// operator new (support/alloc_fault.cpp) sees what it allocates and frees.
//
// Only what stays valid after the code is gone is checked: the heap blocks and
// the open descriptor. The stub's callbacks point into the unloaded library and
// are not called.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/alloc_fault.h"
#include "support/temp_dir.h"
#include "veskfs.h"

#ifndef _WIN32
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace veskfs::test {
namespace {

#ifndef _WIN32

// The stub left behind on purpose. Kept reachable, so that a leak checker at
// exit does not count it: its file is the library's to close, and the host
// chose never to delete it.
StreamStub* gAbandonedStub = nullptr;

// The open descriptors, by number; empty when /proc/self/fd cannot be read.
std::set<int> Descriptors() {
  std::set<int> numbers;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return numbers;
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int number = std::atoi(entry->d_name);
    if (number != own) numbers.insert(number);
  }
  closedir(dir);
  return numbers;
}

template <typename Function>
Function Find(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

#endif

TEST(Unload, ReleasesTheMountsAndLeavesStubsOpen) {
#ifdef _WIN32
  GTEST_SKIP() << "loads the library with dlopen; Windows loads it with LoadLibrary";
#else
  if (Descriptors().empty()) GTEST_SKIP() << "no /proc/self/fd to find the stub's descriptor in";
  TempDir temp;
  temp.WriteFile("app/f.bin", "kept open");
  temp.MakeDir("other");

  void* library = dlopen(VESKFS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto mount = Find<decltype(&veskFSMountPath)>(library, "veskFSMountPath");
  const auto translate = Find<decltype(&veskFSVeskToSyspath)>(library, "veskFSVeskToSyspath");
  const auto createStub = Find<decltype(&veskFSCreateStub)>(library, "veskFSCreateStub");
  ASSERT_TRUE(mount != nullptr && translate != nullptr && createStub != nullptr);

  const long beforeMounts = LiveAllocations();
  mount("app:", (temp / "app").c_str());
  mount("other:", (temp / "other").c_str());
  ASSERT_NE(translate("other:x", nullptr, 0), 0u);
  const long withMounts = LiveAllocations();
  ASSERT_GT(withMounts, beforeMounts) << "the library's allocations are not counted here";

  const std::set<int> beforeStub = Descriptors();
  gAbandonedStub = createStub("app:f.bin", 0);
  ASSERT_NE(gAbandonedStub, nullptr);
  std::set<int> opened = Descriptors();
  for (int number : beforeStub) opened.erase(number);
  ASSERT_EQ(opened.size(), 1u) << "the stub should hold one descriptor";
  const int stubDescriptor = *opened.begin();

  const long beforeUnload = LiveAllocations();
  ASSERT_EQ(dlclose(library), 0) << dlerror();
  const long released = beforeUnload - LiveAllocations();
  ASSERT_EQ(dlopen(VESKFS_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the library stayed loaded: its teardown has not run";

  // Exactly the mounts' blocks (the table, its entries, their backends) are
  // gone: none of the stub's.
  EXPECT_EQ(released, withMounts - beforeMounts);

  // The stub's file is still open, on the same file.
  struct stat viaStub {};
  struct stat onDisk {};
  ASSERT_EQ(fstat(stubDescriptor, &viaStub), 0) << "the stub's descriptor was closed";
  ASSERT_EQ(stat((temp / "app/f.bin").c_str(), &onDisk), 0);
  EXPECT_EQ(viaStub.st_ino, onDisk.st_ino);
  EXPECT_EQ(viaStub.st_dev, onDisk.st_dev);
  char first[4] = {};
  EXPECT_EQ(pread(stubDescriptor, first, 4, 0), 4);
  EXPECT_EQ(std::string(first, 4), "kept");
#endif
}

}  // namespace
}  // namespace veskfs::test
