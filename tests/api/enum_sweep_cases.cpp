// Out of memory in the enumeration functions: every allocation of
// veskfsCreateEnum, veskfsCreateEnumIndir, veskfsMoveNext, veskfsGetName and
// veskfsGetFullName is made to fail in turn. Each such call must give its
// failure value, leave nothing allocated or open, and leave the host's out
// pointer as it was. Linked into the allocation-sweep binary.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fs/name_array.h"
#include "support/alloc_fault.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// Longer than any short-string buffer, so that every copy of a path allocates.
constexpr char kLong[] = "a-directory-with-a-name-long-enough-to-allocate";
constexpr char kFile[] = "a-file-with-a-name-long-enough-to-allocate.txt";

class EnumSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.WriteFile(std::string(kLong) + "/" + kFile, "f");
    tmp_.MakeDir(std::string(kLong) + "/" + kLong);
    dir_ = veskfsOpenDir(tmp_.path().c_str());
    ASSERT_NE(dir_, nullptr);
  }
  void TearDown() override { veskfsCloseDir(dir_); }

  // Sweeps a call that makes an enumeration handle (or null).
  template <typename Open>
  static void SweepCreate(const std::string& label, Open open) {
    veskfsEnumHandle* e = nullptr;
    SweepAllocations(
        [&] {
          e = open();
          return e != nullptr;
        },
        [&] {
          veskfsCloseEnum(e);
          e = nullptr;
        },
        label);
  }

  // Sweeps one name function on the current entry of e: on failure the host's
  // pointer is untouched; on success it holds expected, freed here.
  static void SweepName(const std::string& label, veskfsEnumHandle* e,
                        veskfsBool (*get)(veskfsEnumHandle*, char**), const std::string& expected) {
    char canary = 0;
    char* out = &canary;
    bool succeeded = false;
    // A name given back is kept for the next one: the sweep starts with none
    // kept, so that the call allocates, and every cleanup releases the one it
    // gives back, so that each run leaves the counts where they were.
    ReleaseNameArrays();
    SweepAllocations(
        [&] {
          out = &canary;
          succeeded = get(e, &out) != 0;
          return succeeded;
        },
        [&] {
          if (succeeded) {
            EXPECT_EQ(out == &canary ? std::string("(not written)") : std::string(out), expected);
            if (out != &canary) veskfsFreeName(out);
            ReleaseNameArrays();
          } else {
            EXPECT_EQ(out, &canary) << "a failing call wrote through the out pointer";
          }
        },
        label);
  }

  // The entry of e that has the given bare name; false when there is none.
  static bool MoveTo(veskfsEnumHandle* e, const std::string& wanted) {
    veskfsReset(e);
    while (veskfsMoveNext(e)) {
      char* name = nullptr;
      if (!veskfsGetName(e, &name)) return false;
      const bool found = wanted == name;
      veskfsFreeName(name);
      if (found) return true;
    }
    return false;
  }

  TempDir tmp_;
  veskfsDirHandle* dir_ = nullptr;
};

TEST_F(EnumSweep, CreateEnum) {
  // The directory itself, and (without its '/') the entries that begin with
  // its name.
  for (const char* suffix : {"/", ""}) {
    const std::string path = tmp_ / kLong + suffix;
    SweepCreate(std::string("long") + suffix, [&] { return veskfsCreateEnum(path.c_str()); });
  }
}

TEST_F(EnumSweep, CreateEnumIndir) {
  const std::string sub = std::string(kLong) + "\\";
  for (const std::string& path : {std::string(), sub}) {
    SweepCreate("'" + path + "'", [&] { return veskfsCreateEnumIndir(dir_, path.c_str()); });
  }
}

// The first step starts the search.
TEST_F(EnumSweep, MoveNext) {
  const std::string path = tmp_ / kLong + "/";
  veskfsEnumHandle* e = veskfsCreateEnum(path.c_str());
  ASSERT_NE(e, nullptr);
  SweepAllocations([&] { return veskfsMoveNext(e) != 0; }, [&] { veskfsReset(e); });
  veskfsCloseEnum(e);
}

TEST_F(EnumSweep, GetNameAndGetFullName) {
  const std::string sub = std::string(kLong) + "/";
  veskfsEnumHandle* e = veskfsCreateEnumIndir(dir_, sub.c_str());
  ASSERT_NE(e, nullptr);
  // A file, and a directory, whose full name gains a '/'.
  for (const char* name : {kFile, kLong}) {
    ASSERT_TRUE(MoveTo(e, name)) << name;
    const std::string full = sub + name + (veskfsIsDirectory(e) ? "/" : "");
    SweepName(std::string("name ") + name, e, veskfsGetName, name);
    SweepName(std::string("full name ") + name, e, veskfsGetFullName, full);
  }
  veskfsCloseEnum(e);
}

// A walk that takes and gives back a name per entry holds at most one array
// between the calls, the one kept for the next name, and ReleaseNameArrays
// gives that back.
TEST_F(EnumSweep, NamesGivenBackKeepOneArray) {
  for (int i = 0; i < 5; ++i) tmp_.WriteFile("many/entry-" + std::to_string(i), "");
  tmp_.WriteFile("many/" + std::string(100, 'n'), "");  // longer than a kept array holds
  ReleaseNameArrays();
  const long before = LiveAllocations();
  veskfsEnumHandle* e = veskfsCreateEnumIndir(dir_, "many/");
  ASSERT_NE(e, nullptr);
  const long withHandle = LiveAllocations();
  int entries = 0;
  while (veskfsMoveNext(e)) {
    const long outside = LiveAllocations();
    for (auto get : {veskfsGetName, veskfsGetFullName}) {
      char* name = nullptr;
      ASSERT_TRUE(get(e, &name));
      veskfsFreeName(name);
      EXPECT_LE(LiveAllocations(), outside + 1) << "entry " << entries;
    }
    ++entries;
  }
  EXPECT_EQ(entries, 6);
  veskfsCloseEnum(e);
  EXPECT_LE(LiveAllocations(), before + 1);
  ReleaseNameArrays();
  EXPECT_EQ(LiveAllocations(), before);
  EXPECT_GT(withHandle, before);
}

// Each thread keeps the array it gave back for its own next name, and that
// array goes back to the heap as the thread ends. The threads are all alive
// at once, more of them than the library keeps an array for each.
TEST_F(EnumSweep, ArraysKeptForThreadsGoBackAsTheyEnd) {
  constexpr int kThreads = 100;
  constexpr int kEntries = 3;
  for (int i = 0; i < kEntries; ++i) tmp_.WriteFile("many/entry-" + std::to_string(i), "");
  const std::string path = tmp_ / "many/";
  std::vector<int> named(kThreads, 0);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  std::mutex lock;
  std::condition_variable changed;
  int walked = 0;
  bool finish = false;

  ReleaseNameArrays();
  const long before = LiveAllocations();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      veskfsEnumHandle* e = veskfsCreateEnum(path.c_str());
      while (e != nullptr && veskfsMoveNext(e)) {
        char* name = nullptr;
        if (veskfsGetName(e, &name) && std::strncmp(name, "entry-", 6) == 0) ++named[t];
        veskfsFreeName(name);
      }
      veskfsCloseEnum(e);
      std::unique_lock<std::mutex> hold(lock);
      ++walked;
      changed.notify_all();
      changed.wait(hold, [&] { return finish; });
    });
  }
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return walked == kThreads; });
    finish = true;
    changed.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  ReleaseNameArrays();  // this thread's, and the one shared by the threads past the slots
  EXPECT_EQ(LiveAllocations(), before);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(named[t], kEntries) << "thread " << t;
}

// A refused call, out of memory or not, leaves nothing behind: no handle
// record, no private directory handle, no backend, no open search.
TEST_F(EnumSweep, RefusedCallsLeaveNothing) {
  const std::string file = tmp_ / kLong + "/" + kFile;
  const std::string refusedByPath[] = {file, file + "/", tmp_ / "missing/", tmp_ / "missing/x/"};
  const std::string sub = std::string(kLong) + "/";
  const std::string refusedInDir[] = {sub + kFile, sub + kFile + "/", sub + "missing/"};
  const long live = LiveAllocations();
  const int descriptors = OpenDescriptors();
  for (const std::string& path : refusedByPath) {
    EXPECT_EQ(veskfsCreateEnum(path.c_str()), nullptr) << path;
  }
  for (const std::string& path : refusedInDir) {
    EXPECT_EQ(veskfsCreateEnumIndir(dir_, path.c_str()), nullptr) << path;
  }
  EXPECT_EQ(LiveAllocations(), live);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
}  // namespace veskfs::test
