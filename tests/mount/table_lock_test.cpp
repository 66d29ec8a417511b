// TableLock on one thread: which holds exclude which. (Many threads at once:
// the threads test, under ThreadSanitizer. The generation the table's changes
// move on, which the lock once counted: mount_table_test.cpp.)
#include "mount/table_lock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <shared_mutex>

namespace veskfs::test {
namespace {

TEST(TableLock, ReadersShareWritersExclude) {
  TableLock lock;
  {
    std::shared_lock<TableLock> first(lock);
    std::shared_lock<TableLock> second(lock, std::try_to_lock);
    EXPECT_TRUE(second.owns_lock()) << "readers share";
    EXPECT_FALSE(lock.try_lock()) << "a writer waits for the readers";
  }
  {
    std::unique_lock<TableLock> writer(lock);
    EXPECT_FALSE(lock.try_lock_shared()) << "a reader waits for the writer";
    EXPECT_FALSE(lock.try_lock()) << "one writer at a time";
  }
  ASSERT_TRUE(lock.try_lock());
  lock.unlock();
  ASSERT_TRUE(lock.try_lock_shared()) << "free again after the writers";
  lock.unlock_shared();
}

}  // namespace
}  // namespace veskfs::test
