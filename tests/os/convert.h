// Conversions through the platform table, sized with its own size query, for
// tests that hand paths to the platform calls.
#ifndef VESKFS_TESTS_PLATFORM_CONVERT_H
#define VESKFS_TESTS_PLATFORM_CONVERT_H

#include <gtest/gtest.h>

#include <string>

#include "os/os.h"

namespace veskfs::test {

inline std::u16string ToUtf16(const std::string& bytes) {
  const platform::Calls& os = platform::calls();
  const int size = static_cast<int>(bytes.size());
  const int needed = os.utf8ToUtf16(bytes.data(), size, nullptr, 0);
  std::u16string out(static_cast<size_t>(needed), u'\0');
  if (needed > 0) {
    EXPECT_EQ(os.utf8ToUtf16(bytes.data(), size, &out[0], needed), needed);
  }
  return out;
}

// UTF-8 in the form the platform calls take paths (UTF-16 on Windows, the
// bytes themselves elsewhere).
inline std::basic_string<platform::PathUnit> ToPath(const std::string& bytes) {
  const platform::Calls& os = platform::calls();
  const int size = static_cast<int>(bytes.size());
  const int needed = os.utf8ToPath(bytes.data(), size, nullptr, 0);
  std::basic_string<platform::PathUnit> out(static_cast<size_t>(needed), 0);
  if (needed > 0) {
    EXPECT_EQ(os.utf8ToPath(bytes.data(), size, &out[0], needed), needed);
  }
  return out;
}

inline std::string ToUtf8(const std::u16string& units) {
  const platform::Calls& os = platform::calls();
  const int size = static_cast<int>(units.size());
  const int needed = os.utf16ToUtf8(units.data(), size, nullptr, 0);
  std::string out(static_cast<size_t>(needed), '\0');
  if (needed > 0) {
    EXPECT_EQ(os.utf16ToUtf8(units.data(), size, &out[0], needed), needed);
  }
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
