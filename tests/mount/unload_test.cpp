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
#include <pthread.h>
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

// The library's calls that walk a directory, taking and giving back each name.
struct Walker {
  decltype(&veskfsCreateEnum) createEnum;
  decltype(&veskfsMoveNext) moveNext;
  decltype(&veskfsGetName) getName;
  decltype(&veskfsFreeName) freeName;
  decltype(&veskfsCloseEnum) closeEnum;
  std::string path;

  explicit Walker(void* library)
      : createEnum(Find<decltype(createEnum)>(library, "veskfsCreateEnum")),
        moveNext(Find<decltype(moveNext)>(library, "veskfsMoveNext")),
        getName(Find<decltype(getName)>(library, "veskfsGetName")),
        freeName(Find<decltype(freeName)>(library, "veskfsFreeName")),
        closeEnum(Find<decltype(closeEnum)>(library, "veskfsCloseEnum")) {}
  bool found() const {
    return createEnum != nullptr && moveNext != nullptr && getName != nullptr &&
           freeName != nullptr && closeEnum != nullptr;
  }
  // The names seen.
  int Walk() const {
    int names = 0;
    veskfsEnumHandle* e = createEnum(path.c_str());
    while (e != nullptr && moveNext(e)) {
      char* name = nullptr;
      names += getName(e, &name);
      freeName(name);
    }
    closeEnum(e);
    return names;
  }
};

// A thread of POSIX's own (std::thread would allocate through the counted
// operator new, and free it as the thread ends) that walks once when told,
// then waits to be told to end.
struct WalkingThread {
  const Walker* walker;
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
  int step = 0;  // 1: walk; 2: walked; 3: end
  int names = 0;

  static void* Run(void* self) {
    auto* t = static_cast<WalkingThread*>(self);
    t->WaitFor(1);
    const int names = t->walker->Walk();
    pthread_mutex_lock(&t->lock);
    t->names = names;
    pthread_mutex_unlock(&t->lock);
    t->Tell(2);
    t->WaitFor(3);
    return nullptr;
  }
  void Tell(int next) {
    pthread_mutex_lock(&lock);
    step = next;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
  }
  void WaitFor(int wanted) {
    pthread_mutex_lock(&lock);
    while (step != wanted) pthread_cond_wait(&changed, &lock);
    pthread_mutex_unlock(&lock);
  }
};

#endif

// A name given back is kept for the next one its thread takes. Unloading gives
// back what every thread keeps, a thread still running included, and that
// thread, ending after the library's code is gone, calls none of it.
TEST(Unload, GivesBackTheNameArraysKeptForThreads) {
#ifdef _WIN32
  GTEST_SKIP() << "loads the library with dlopen; Windows loads it with LoadLibrary";
#else
  TempDir temp;
  temp.WriteFile("dir/a.txt", "a");
  temp.WriteFile("dir/b.txt", "b");

  void* library = dlopen(VESKFS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  Walker walker(library);
  walker.path = temp / "dir/";
  ASSERT_TRUE(walker.found());
  WalkingThread other;
  other.walker = &walker;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, WalkingThread::Run, &other), 0);

  const long before = LiveAllocations();
  other.Tell(1);
  other.WaitFor(2);
  EXPECT_EQ(walker.Walk(), 2);
  EXPECT_EQ(other.names, 2);
  ASSERT_GT(LiveAllocations(), before) << "no name array was kept: unloading has none to give back";

  ASSERT_EQ(dlclose(library), 0) << dlerror();
  ASSERT_EQ(dlopen(VESKFS_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the library stayed loaded: its teardown has not run";
  EXPECT_EQ(LiveAllocations(), before);

  other.Tell(3);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_EQ(LiveAllocations(), before);
#endif
}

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
