// TableLock on one thread: which holds exclude which, and the generation that
// each exclusive hold moves on. (Many threads at once: the threads test, under
// ThreadSanitizer.)
#include "mount/table_lock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <shared_mutex>

namespace veskfs::test {
namespace {

TEST(TableLock, ReadersShareWritersExcludeAndEachWriteIsAGeneration) {
  TableLock lock;
  const uint64_t start = lock.generation();
  EXPECT_EQ(start, 1u);
  {
    std::shared_lock<TableLock> first(lock);
    std::shared_lock<TableLock> second(lock, std::try_to_lock);
    EXPECT_TRUE(second.owns_lock()) << "readers share";
    EXPECT_FALSE(lock.try_lock()) << "a writer waits for the readers";
  }
  EXPECT_EQ(lock.generation(), start) << "reading is no change";
  {
    std::unique_lock<TableLock> writer(lock);
    EXPECT_FALSE(lock.try_lock_shared()) << "a reader waits for the writer";
    EXPECT_FALSE(lock.try_lock()) << "one writer at a time";
    EXPECT_EQ(lock.generation(), start) << "counted when the hold ends";
  }
  EXPECT_EQ(lock.generation(), start + 1);
  ASSERT_TRUE(lock.try_lock());
  lock.unlock();
  EXPECT_EQ(lock.generation(), start + 2);
  ASSERT_TRUE(lock.try_lock_shared()) << "free again after the writers";
  lock.unlock_shared();
}

}  // namespace
}  // namespace veskfs::test
