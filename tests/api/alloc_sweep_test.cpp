// Out of memory in the exported functions: each allocation of a call is made to
// fail in turn, and every such call must return its failure value and leave
// nothing allocated. This binary alone runs with the counting allocator of
// support/alloc_fault.cpp.
//
// To sweep another export, add a test that sets up its fixtures outside the
// sweep and calls SweepOpen (for a call that hands out something with a close
// function) or SweepAllocations directly.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "support/alloc_fault.h"
#include "support/temp_dir.h"
#include "veskfs.h"

namespace veskfs::test {
namespace {

// ---- The harness itself: it must see what it is meant to see. -------------

TEST(AllocFault, FailsExactlyTheArmedAllocation) {
  const long live = LiveAllocations();
  FailAllocation(2);
  void* first = ::operator new(16);
  EXPECT_FALSE(AllocationFailed());
  EXPECT_THROW(static_cast<void>(::operator new[](16)), std::bad_alloc);
  EXPECT_TRUE(AllocationFailed());
  void* third = ::operator new(16, std::nothrow);  // the failure happens once
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(LiveAllocations(), live + 2);
  ::operator delete(first);
  ::operator delete(third, std::nothrow);

  FailAllocation(1);
  EXPECT_EQ(::operator new(16, std::nothrow), nullptr);
  FailAllocation(1);
  EXPECT_EQ(::operator new[](16, std::align_val_t{64}, std::nothrow), nullptr);
  void* aligned = ::operator new (16, std::align_val_t{64});
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
#if defined(__cpp_sized_deallocation)
  ::operator delete (aligned, 16, std::align_val_t{64});
#else  // clang without -fsized-deallocation declares no sized delete
  ::operator delete (aligned, std::align_val_t{64});
#endif
  EXPECT_EQ(LiveAllocations(), live);
}

// Calls with known faults, kept apart from gtest's macros, which take no
// locals. Whatever they "leak" is kept here and released by the test.
void* gKept[2];
std::FILE* gKeptStream;

void ReleaseKept() {
  for (void*& block : gKept) {
    ::operator delete(block);
    block = nullptr;
  }
  if (gKeptStream != nullptr) std::fclose(gKeptStream);
  gKeptStream = nullptr;
}

struct BlockDeleter {
  void operator()(void* block) const { ::operator delete(block); }
};
using Block = std::unique_ptr<void, BlockDeleter>;

// Three allocations, all released on failure. Called as functions: an
// optimiser may leave out the allocation of a new-expression whose block is
// freed again, and a Release build then counts one allocation.
bool Sound() {
  try {
    const Block a(::operator new(4));
    const Block b(::operator new(4));
    gKept[0] = ::operator new(4);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Loses its first block when the second cannot be had.
bool LeaksFirstBlock() {
  try {
    gKept[0] = ::operator new(4);
    gKept[1] = ::operator new(4);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Reports success whatever happened.
bool SwallowsFailure() {
  try {
    gKept[0] = ::operator new(4);
  } catch (const std::bad_alloc&) {
  }
  return true;
}

// Keeps a stream open when its buffer cannot be had.
std::string gStreamPath;
bool LeaksStream() {
  gKeptStream = std::fopen(gStreamPath.c_str(), "rb");
  if (gKeptStream == nullptr) return false;
  try {
    gKept[0] = ::operator new(4);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

long SweepKept(bool (*call)()) {
  return SweepAllocations(call, ReleaseKept);
}

TEST(AllocFault, SweepRunsOncePerAllocationAndOnceMore) {
  EXPECT_EQ(SweepKept(Sound), 4);
}

TEST(AllocFault, SweepReportsWhatAFailingCallLeaves) {
  EXPECT_NONFATAL_FAILURE(SweepKept(LeaksFirstBlock), "allocation 2 failed, and the call left 1");
  EXPECT_NONFATAL_FAILURE(SweepKept(SwallowsFailure), "allocation 1 failed, yet the call returned");

  if (OpenDescriptors() < 0) GTEST_SKIP() << "open descriptors are not counted on this OS";
  TempDir temp;
  temp.WriteFile("f", "x");
  gStreamPath = temp / "f";
  EXPECT_NONFATAL_FAILURE(SweepKept(LeaksStream), "left 1 descriptor(s) open");
}

// ---- The exported functions. -----------------------------------------------

class AllocSweep : public ::testing::Test {
 protected:
  // Sweeps open(), which returns a handle or null; close(handle) (which takes
  // null too) and then tidy() run after each attempt. A run that fails for the
  // allocation must give out of memory as the last error.
  template <typename Open, typename Close>
  static long SweepOpen(
      const std::string& label, Open open, Close close, const std::function<void()>& tidy = [] {}) {
    decltype(open()) handle = nullptr;
    int32_t wrongCode = VESKFS_ERR_NONE;  // kept without allocating, inside the sweep
    const long runs = SweepAllocations(
        [&] {
          veskfsClearError();
          handle = open();
          if (handle == nullptr && AllocationFailed() &&
              veskfsLastError() != VESKFS_ERR_OUT_OF_MEMORY && wrongCode == VESKFS_ERR_NONE)
            wrongCode = veskfsLastError();
          return handle != nullptr;
        },
        [&] {
          close(handle);
          handle = nullptr;
          tidy();
        },
        label);
    EXPECT_EQ(wrongCode, VESKFS_ERR_NONE) << label << ": a failed allocation was reported as \""
                                          << veskfsErrorText(wrongCode) << "\"";
    return runs;
  }

  void RemoveAll(const std::string& relative) const {
    std::error_code ignored;
    std::filesystem::remove_all(U8(temp_ / relative), ignored);
  }

  TempDir temp_;
};

TEST_F(AllocSweep, OpenDir) {
  temp_.MakeDir("d");
  // Plain, with a trailing '/', with the ':' a directory part keeps.
  for (const char* suffix : {"", "/", ":"}) {
    SCOPED_TRACE(suffix);
    const std::string path = temp_ / "d" + suffix;
    SweepOpen(
        std::string("d") + suffix, [&] { return veskfsOpenDir(path.c_str()); }, veskfsCloseDir);
  }
}

TEST_F(AllocSweep, CreateFileOnAnExistingFile) {
  temp_.WriteFile("dir/f.bin", "content");
  const std::string path = temp_ / "dir/f.bin";
  SweepOpen(
      "dir/f.bin mode 0", [&] { return veskfsCreateFile(path.c_str(), 0); }, veskfsCloseFile);
}

// A file makes its buffer at its first small read. When it cannot be made,
// that read goes straight to the caller's buffer: nothing is lost and nothing
// is left allocated; the next small read tries again. The same in every mode
// that reads.
TEST_F(AllocSweep, ReadWithoutRoomForABuffer) {
  for (const int32_t mode : {0, 3, 5}) {
    SCOPED_TRACE(mode);
    temp_.WriteFile("f.bin", "0123456789");
    veskfsFileHandle* file = veskfsCreateFile((temp_ / "f.bin").c_str(), mode);
    ASSERT_NE(file, nullptr);
    const long before = LiveAllocations();
    char buffer[10] = {};
    FailAllocation(1);
    EXPECT_EQ(veskfsRead(file, buffer, 4), 4u);
    EXPECT_TRUE(AllocationFailed()) << "the read made no buffer";
    EXPECT_EQ(LiveAllocations(), before);
    FailAllocation(0);
    EXPECT_EQ(veskfsRead(file, buffer + 4, 6), 6u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(LiveAllocations(), before + 1) << "the buffer, made by this read";
    EXPECT_EQ(veskfsRead(file, buffer, 1), 0u);
    EXPECT_EQ(veskfsError(file), 1);
    veskfsCloseFile(file);
  }
}

// A file makes no buffer before its first write, and makes it at its first
// small write. When it cannot be made, that write goes straight to the
// system: nothing is lost and nothing is left allocated; the next small write
// tries again. The same in every mode that writes.
TEST_F(AllocSweep, WriteWithoutRoomForABuffer) {
  for (const int32_t mode : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    temp_.WriteFile("f.bin", "");
    const long before = LiveAllocations();
    veskfsFileHandle* file = veskfsCreateFile((temp_ / "f.bin").c_str(), mode);
    ASSERT_NE(file, nullptr);
    const long opened = LiveAllocations();
    FailAllocation(1);
    EXPECT_EQ(veskfsWrite(file, "0123", 4), 4u);
    EXPECT_TRUE(AllocationFailed()) << "the write made no buffer";
    EXPECT_EQ(LiveAllocations(), opened);
    EXPECT_EQ(temp_.ReadFile("f.bin"), "0123") << "written straight to the system";
    FailAllocation(0);
    EXPECT_EQ(veskfsWrite(file, "456789", 6), 6u);
    EXPECT_EQ(LiveAllocations(), opened + 1) << "the buffer, made by this write";
    EXPECT_EQ(temp_.ReadFile("f.bin"), "0123") << "a small write waits in the buffer";
    EXPECT_EQ(veskfsCloseFileChecked(file), 1);
    EXPECT_EQ(LiveAllocations(), before);
    EXPECT_EQ(temp_.ReadFile("f.bin"), "0123456789");
  }
}

TEST_F(AllocSweep, CreateFileMakingDirectories) {
  temp_.MakeDir("dir");
  const std::string path = temp_ / "dir:new/sub/f.bin";
  SweepOpen(
      "dir:new/sub/f.bin mode 1", [&] { return veskfsCreateFile(path.c_str(), 1); },
      veskfsCloseFile, [&] { RemoveAll("dir/new"); });
}

TEST_F(AllocSweep, CreateFileIndir) {
  temp_.WriteFile("sub/f.bin", "content");
  veskfsDirHandle* dir = veskfsOpenDir(temp_.path().c_str());
  ASSERT_NE(dir, nullptr);
  const struct {
    const char* path;
    int32_t mode;
  } cases[] = {{"sub/f.bin", 0}, {"new/sub/f.bin", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SweepOpen(
        std::string(c.path) + " mode " + std::to_string(c.mode),
        [&] { return veskfsCreateFileIndir(dir, c.path, c.mode); }, veskfsCloseFile,
        [&] { RemoveAll("new"); });
  }
  veskfsCloseDir(dir);
}

}  // namespace
}  // namespace veskfs::test
