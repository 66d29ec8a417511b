// Paths for tests that hand them to the platform calls, in the OS's form.
#ifndef VESKFS_TESTS_PLATFORM_CONVERT_H
#define VESKFS_TESTS_PLATFORM_CONVERT_H

#include <string>

#include "os/os_path.h"

namespace veskfs::test {

// UTF-8 in the form the platform calls take paths (UTF-16 on Windows, the
// bytes themselves elsewhere).
inline OsString ToPath(const std::string& bytes) {
  OsString out;
  Utf8ToOs(bytes.data(), bytes.size(), out);
  return out;
}

// Bytes as hex, for failure messages.
inline std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += ' ';
  }
  return out;
}

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_PLATFORM_CONVERT_H
