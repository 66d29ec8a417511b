// Paths in the OS's form: on Windows UTF-16 by the core codec, refusing text
// that is not valid; elsewhere the bytes as they are (those that are not UTF-8
// included), so that a path reaches the OS unchanged. On Windows the codec's
// results are checked against the system's own strict conversions, which the
// library used before it had a codec: they must be the same on every input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "os/convert.h"
#include "os/os_path.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace veskfs {
namespace {

using test::Hex;

TEST(OsPathForm, BothWays) {
  for (const test::TextCase& c : test::ValidText()) {
    if (c.utf8.find('\0') != std::string::npos) continue;  // a path ends at its NUL
    SCOPED_TRACE(c.what);
    OsString expected;
    if constexpr (std::is_same_v<platform::PathUnit, char16_t>) {
      expected.assign(c.utf16.begin(), c.utf16.end());
    } else {
      expected.assign(c.utf8.begin(), c.utf8.end());
    }
    OsString path;
    Utf8ToOs(c.utf8.data(), c.utf8.size(), path);
    EXPECT_TRUE(path == expected);
    PathString back;
    OsToUtf8(expected.data(), expected.size(), back);
    EXPECT_EQ(Hex(back), Hex(c.utf8));
  }
  const std::string notUtf8 = "a\x80\xFF\xC0\x80\xED\xA0\x80z";
  OsString path;
  Utf8ToOs(notUtf8.data(), notUtf8.size(), path);
  if constexpr (std::is_same_v<platform::PathUnit, char16_t>) {
    EXPECT_TRUE(path.empty()) << "a Windows name is text: what is not UTF-8 names nothing";
  } else {
    EXPECT_TRUE(path == OsString(notUtf8.begin(), notUtf8.end())) << "the bytes as they are";
  }
  Utf8ToOs(nullptr, 3, path);
  EXPECT_TRUE(path.empty());
}

#ifdef _WIN32
// The system's strict conversions, as the library made them before the codec.
std::u16string SystemToUtf16(const std::string& text) {
  const int bytes = static_cast<int>(text.size());
  const int needed =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, nullptr, 0);
  if (needed <= 0) return std::u16string();
  std::wstring out(static_cast<size_t>(needed), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, &out[0], needed) !=
      needed)
    return std::u16string();
  return std::u16string(out.begin(), out.end());
}
std::string SystemToUtf8(const std::u16string& text) {
  const std::wstring wide(text.begin(), text.end());
  const int units = static_cast<int>(wide.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), units,
                                           nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string out(static_cast<size_t>(needed), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), units, &out[0], needed,
                            nullptr, nullptr) != needed)
    return std::string();
  return out;
}
std::u16string CodecToUtf16(const std::string& text) {
  std::u16string out(text.size(), u'\0');
  out.resize(Utf8ToUtf16(text.data(), text.size(), &out[0], out.size(), platform::kNotTextInNames));
  return out;
}
std::string CodecToUtf8(const std::u16string& text) {
  std::string out(text.size() * 3, '\0');
  out.resize(Utf16ToUtf8(text.data(), text.size(), &out[0], out.size(), platform::kNotTextInNames));
  return out;
}
#endif

// Every string of one and two bytes, every three-byte string that starts with
// a three-byte lead, and random longer ones; every unit alone and next to
// every kind of surrogate: the codec converts exactly what the system does.
TEST(OsPathForm, CodecGivesTheSystemsResultsOnWindows) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows' own conversions are there to compare with on Windows only";
#else
  long compared = 0;
  auto same8 = [&](const std::string& text) {
    ++compared;
    if (CodecToUtf16(text) == SystemToUtf16(text)) return true;
    ADD_FAILURE() << "UTF-8 " << Hex(text);
    return false;
  };
  auto same16 = [&](const std::u16string& text) {
    ++compared;
    if (CodecToUtf8(text) == SystemToUtf8(text)) return true;
    std::string units;
    for (char16_t u : text) units += std::to_string(u) + " ";
    ADD_FAILURE() << "UTF-16 " << units;
    return false;
  };
  for (unsigned a = 0; a < 256; ++a) {
    if (!same8(std::string(1, static_cast<char>(a)))) return;
    for (unsigned b = 0; b < 256; ++b) {
      if (!same8(std::string{static_cast<char>(a), static_cast<char>(b)})) return;
    }
  }
  for (unsigned a = 0xE0; a < 0xF0; ++a) {
    for (unsigned b = 0x80; b < 0xC0; ++b) {
      for (unsigned c = 0; c < 256; ++c) {
        if (!same8({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)})) return;
      }
    }
  }
  std::mt19937 random(20270102u);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> continuation(0x80, 0xBF);
  for (int round = 0; round < 100000; ++round) {
    std::string text = {static_cast<char>(0xF0 + round % 8)};
    for (int k = 0; k < 3; ++k)
      text.push_back(
          static_cast<char>(k == 2 && round % 5 == 0 ? anyByte(random) : continuation(random)));
    if (round % 3 == 0) text.insert(0, "a");
    if (!same8(text)) return;
  }
  const char16_t kNeighbours[] = {u'a', 0xD800, 0xD83D, 0xDBFF, 0xDC00, 0xDC80, 0xDCFF, 0xDFFF};
  for (uint32_t u = 1; u <= 0xFFFF; ++u) {
    const auto unit = static_cast<char16_t>(u);
    if (!same16({unit})) return;
    for (const char16_t other : kNeighbours) {
      if (!same16({unit, other}) || !same16({other, unit})) return;
    }
  }
  std::printf("[ compared ] %ld texts\n", compared);
#endif
}

TEST(DriveNameLength, OnlyALetterAndAColonAtTheStartOnWindows) {
  const struct {
    const char* path;
    size_t onWindows;
  } cases[] = {
      {"C:/game/save", 2}, {"z:", 2},  {"C:x", 2}, {"C", 0},   {"", 0},
      {"1:/x", 0},         {"CC:", 0}, {":", 0},   {"/C:", 0}, {"\xC3\x89:", 0},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(platform::DriveNameLength(c.path), c.onWindows) << c.path;
#else
    EXPECT_EQ(platform::DriveNameLength(c.path), 0u) << c.path << ": POSIX paths have no drives";
#endif
  }
}

}  // namespace
}  // namespace veskfs
