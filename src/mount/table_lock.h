// TableLock: the mount table's reader-writer lock, made for lookups that take
// a few tens of nanoseconds (a vesk path translated). A lookup costs two atomic
// additions on one word, inline, where the C library's reader-writer lock costs
// two calls and as much again, which more than doubled such a lookup.
//
// Readers count themselves in the low bits of the word; a writer sets the top
// bit, which turns new readers away, and waits for the count to reach zero.
// Writers are rare (mounting, unmounting) and hold the lock only to change the
// table; readers may hold it for the length of an open. Waiting is by yielding
// the processor. Meets the standard's SharedMutex requirements, so that
// std::shared_lock and std::unique_lock take it. (The table's generation is the
// table's own: mount/mount_table.h.)
#ifndef VESKFS_MOUNT_TABLE_LOCK_H
#define VESKFS_MOUNT_TABLE_LOCK_H

#include <atomic>
#include <cstdint>
#include <thread>

namespace veskfs {

class TableLock {
 public:
  constexpr TableLock() = default;
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  void lock_shared() {
    if ((state_.fetch_add(1, std::memory_order_acquire) & kWriter) != 0) WaitForWriter();
  }
  bool try_lock_shared() {
    if ((state_.fetch_add(1, std::memory_order_acquire) & kWriter) == 0) return true;
    state_.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  void unlock_shared() { state_.fetch_sub(1, std::memory_order_release); }

  void lock() {
    // One writer at a time: the first to set the bit; then the readers inside
    // leave.
    for (;;) {
      uint32_t seen = state_.load(std::memory_order_relaxed);
      if ((seen & kWriter) == 0 &&
          state_.compare_exchange_weak(seen, seen | kWriter, std::memory_order_acquire))
        break;
      std::this_thread::yield();
    }
    while ((state_.load(std::memory_order_acquire) & ~kWriter) != 0) std::this_thread::yield();
  }
  bool try_lock() {
    uint32_t idle = 0;
    return state_.compare_exchange_strong(idle, kWriter, std::memory_order_acquire);
  }
  void unlock() { state_.fetch_and(~kWriter, std::memory_order_release); }

 private:
  static constexpr uint32_t kWriter = 0x80000000u;

  // A reader that met a writer takes itself off the count, waits for the
  // writer to finish, and counts itself in again.
  void WaitForWriter() {
    for (;;) {
      state_.fetch_sub(1, std::memory_order_relaxed);
      while ((state_.load(std::memory_order_relaxed) & kWriter) != 0) std::this_thread::yield();
      if ((state_.fetch_add(1, std::memory_order_acquire) & kWriter) == 0) return;
    }
  }

  std::atomic<uint32_t> state_{0};
};

}  // namespace veskfs

#endif  // VESKFS_MOUNT_TABLE_LOCK_H
