// Sets the modification time of a file or a directory to a time the test
// chooses, which the C++ library cannot do for a directory on every OS.
#ifndef VESKFS_TESTS_SUPPORT_SET_TIME_H
#define VESKFS_TESTS_SUPPORT_SET_TIME_H

#include <cstdint>
#include <string>

namespace veskfs::test {

// The time, in whole seconds since 1970, of the entry at path (UTF-8); false
// when it cannot be set.
bool SetModifiedTime(const std::string& path, int64_t seconds);

// Seconds since 1970 now, by the clock the file system's times come from.
int64_t SecondsNow();

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_SET_TIME_H
