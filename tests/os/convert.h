// Paths for tests that hand them to the platform calls, in the OS's form.
#ifndef VESKFS_TESTS_PLATFORM_CONVERT_H
#define VESKFS_TESTS_PLATFORM_CONVERT_H

#include <string>

#include "os/os_path.h"
#include "support/text_cases.h"

namespace veskfs::test {

// UTF-8 in the form the platform calls take paths (UTF-16 on Windows, the
// bytes themselves elsewhere).
inline OsString ToPath(const std::string& bytes) {
  OsString out;
  Utf8ToOs(bytes.data(), bytes.size(), out);
  return out;
}

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_PLATFORM_CONVERT_H
