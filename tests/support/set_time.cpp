/*
 * Sets an entry's modification time through the system's own call, leaving its access time alone,
 * and reads the current time in the same unit, so that a test can place an entry before or after
 * now.
 */
#include "support/set_time.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <ctime>

#include "support/temp_dir.h"

namespace veskfs::test {

#ifdef _WIN32
bool SetModifiedTime(const std::string& path, int64_t seconds) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a directory too.
  const HANDLE handle = ::CreateFileW(U8(path).wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // FILETIME counts units of 100 ns from 1601, which lies 11644473600 seconds before 1970: 0
  // seconds becomes 116444736000000000. A negative time wraps in the cast and wraps back in the
  // addition, so -1 gives 11644473599 seconds.
  const uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const bool set = ::SetFileTime(handle, nullptr, nullptr, &time) != 0;
  ::CloseHandle(handle);
  return set;
}
#else
bool SetModifiedTime(const std::string& path, int64_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
#endif

int64_t SecondsNow() {
  return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace veskfs::test
