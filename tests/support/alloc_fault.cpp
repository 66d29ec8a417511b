// The replacement allocator. Every form of the global operator new and delete
// that a C++17 program can call is replaced, and all of them forward to the C
// runtime's malloc and free. Forwarding (rather than keeping a pool of our own)
// is what keeps the sanitizers working: AddressSanitizer intercepts malloc and
// free, so overflows, use after free and leaks of blocks made here are still
// found. What it can no longer see in this binary is a mismatch between the
// new and delete forms, which every other test binary still checks.
#include "support/alloc_fault.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#ifdef _WIN32
#include <malloc.h>
#else
#include <dirent.h>
#endif

namespace veskfs::test {
namespace {

// Constant-initialised, so they are ready before any static constructor of the
// program allocates.
std::atomic<long> gLive{0};
std::atomic<long> gCountdown{0};  // allocations until the armed failure; 0: none armed
std::atomic<bool> gFired{false};

bool ShouldFail() {
  if (gCountdown.load(std::memory_order_relaxed) <= 0) return false;
  if (gCountdown.fetch_sub(1) != 1) return false;
  gFired.store(true);
  return true;
}

bool Overaligned(std::size_t alignment) {
  return alignment > alignof(std::max_align_t);
}

// Null when the armed failure is due or the runtime has no memory.
void* Allocate(std::size_t size, std::size_t alignment) noexcept {
  if (ShouldFail()) return nullptr;
  if (size == 0) size = 1;  // every new gives a distinct block
  void* block = nullptr;
  if (!Overaligned(alignment)) {
    block = std::malloc(size);
  } else {
#ifdef _WIN32
    block = _aligned_malloc(size, alignment);
#else
    if (posix_memalign(&block, alignment, size) != 0) block = nullptr;
#endif
  }
  if (block != nullptr) gLive.fetch_add(1);
  return block;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = Allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Release(void* block, std::size_t alignment) noexcept {
  if (block == nullptr) return;
  gLive.fetch_sub(1);
  if (!Overaligned(alignment)) {
    std::free(block);
  } else {
#ifdef _WIN32
    _aligned_free(block);
#else
    std::free(block);
#endif
  }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);
constexpr long kMaxRuns = 100000;

}  // namespace

long LiveAllocations() {
  return gLive.load();
}

void FailAllocation(long nth) {
  gFired.store(false);
  gCountdown.store(nth > 0 ? nth : 0);
}

bool AllocationFailed() {
  return gFired.load();
}

int OpenDescriptors() {
#if defined(__linux__)
  // opendir and readdir use malloc, not operator new: counting disturbs nothing
  // that a sweep measures.
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count - 1;  // less the descriptor of the listing itself
#else
  return -1;
#endif
}

long SweepAllocations(const std::function<bool()>& attempt, const std::function<void()>& cleanup,
                      const std::string& label) {
  long run = 1;
  for (; run <= kMaxRuns; ++run) {
    const long liveBefore = LiveAllocations();
    const int descriptorsBefore = OpenDescriptors();
    FailAllocation(run);
    const bool succeeded = attempt();
    const bool failed = AllocationFailed();
    FailAllocation(0);
    const long liveAfter = LiveAllocations();
    const int descriptorsAfter = OpenDescriptors();

    if (!failed) {
      // The call made fewer than `run` allocations: an undisturbed call.
      EXPECT_GT(run, 1) << "the call made no allocation: nothing was swept";
      EXPECT_TRUE(succeeded) << "the call fails even with no allocation failing";
      cleanup();
      EXPECT_EQ(LiveAllocations(), liveBefore)
          << "a successful call and its cleanup leave blocks allocated";
      EXPECT_EQ(OpenDescriptors(), descriptorsBefore)
          << "a successful call and its cleanup leave descriptors open";
      break;
    }

    bool good = true;
    if (succeeded) {
      ADD_FAILURE() << "allocation " << run << " failed, yet the call returned success";
      good = false;
    }
    if (liveAfter != liveBefore) {
      ADD_FAILURE() << "allocation " << run << " failed, and the call left "
                    << liveAfter - liveBefore << " block(s) allocated";
      good = false;
    }
    if (descriptorsAfter != descriptorsBefore) {
      ADD_FAILURE() << "allocation " << run << " failed, and the call left "
                    << descriptorsAfter - descriptorsBefore << " descriptor(s) open";
      good = false;
    }
    cleanup();
    if (!good) break;  // the first bad run tells the story; the rest would repeat it
  }
  if (run > kMaxRuns) ADD_FAILURE() << "the call still allocates after " << kMaxRuns << " runs";

  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::printf("[ sweep    ] %s.%s%s%s%s: %ld runs\n",
              test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?",
              label.empty() ? "" : " [", label.c_str(), label.empty() ? "" : "]", run);
  return run;
}

}  // namespace veskfs::test

using veskfs::test::Allocate;
using veskfs::test::AllocateOrThrow;
using veskfs::test::kPlain;
using veskfs::test::Release;

void* operator new(std::size_t size) {
  return AllocateOrThrow(size, kPlain);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size, kPlain);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept {
  Release(block, kPlain);
}
void operator delete[](void* block) noexcept {
  Release(block, kPlain);
}
void operator delete(void* block, std::size_t) noexcept {
  Release(block, kPlain);
}
void operator delete[](void* block, std::size_t) noexcept {
  Release(block, kPlain);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Release(block, kPlain);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Release(block, kPlain);
}
void operator delete(void* block, std::align_val_t alignment) noexcept {
  Release(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
  Release(block, static_cast<std::size_t>(alignment));
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
  Release(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept {
  Release(block, static_cast<std::size_t>(alignment));
}
void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  Release(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  Release(block, static_cast<std::size_t>(alignment));
}
