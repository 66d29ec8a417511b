// UTF-8 <-> UTF-16 conversions of the platform table: code page 65001 results
// for valid text everywhere, and on POSIX the lossless rule for bytes that are
// not UTF-8 (each becomes U+DC80..U+DCFF and turns back into itself).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "os/convert.h"
#include "os/os.h"

namespace veskfs::platform {
namespace {

using test::Hex;
using test::ToUtf16;
using test::ToUtf8;

struct TextCase {
  const char* what;
  std::string utf8;
  std::u16string utf16;
};

const std::vector<TextCase>& ValidText() {
  static const std::vector<TextCase> cases = {
      {"ascii", "abc/def.txt", u"abc/def.txt"},
      {"embedded NUL is converted like any unit", std::string("a\0b", 3),
       std::u16string(u"a\0b", 3)},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"largest two bytes", "\xDF\xBF", u"\u07FF"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"last unit before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
      {"first unit after surrogates", "\xEE\x80\x80", u"\uE000"},
      {"U+FFFF", "\xEF\xBF\xBF", std::u16string(1, char16_t{0xFFFF})},
      {"surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"first pair", "\xF0\x90\x80\x80", u"\U00010000"},
      {"last pair", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", u"a\u00E9\u20AC\U0001F600z"},
  };
  return cases;
}

TEST(PlatformConversion, ValidTextBothWays) {
  for (const TextCase& c : ValidText()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Hex(ToUtf8(c.utf16)), Hex(c.utf8));
  }
}

// A size query (no room given) returns the units needed; a room of exactly that
// many is enough; one unit less fails with 0.
TEST(PlatformConversion, SizeQueryAndTooSmallDestination) {
  const Calls& os = calls();
  for (const TextCase& c : ValidText()) {
    SCOPED_TRACE(c.what);
    const int bytes = static_cast<int>(c.utf8.size());
    const int units = static_cast<int>(c.utf16.size());
    std::u16string wide(c.utf16.size() + 4, u'\0');
    std::string narrow(c.utf8.size() + 4, '\0');

    EXPECT_EQ(os.utf8ToUtf16(c.utf8.data(), bytes, nullptr, 0), units);
    EXPECT_EQ(os.utf8ToUtf16(c.utf8.data(), bytes, &wide[0], units), units);
    EXPECT_EQ(os.utf8ToUtf16(c.utf8.data(), bytes, &wide[0], units + 4), units);
    if (units > 1) {
      EXPECT_EQ(os.utf8ToUtf16(c.utf8.data(), bytes, &wide[0], units - 1), 0);
    }

    EXPECT_EQ(os.utf16ToUtf8(c.utf16.data(), units, nullptr, 0), bytes);
    EXPECT_EQ(os.utf16ToUtf8(c.utf16.data(), units, &narrow[0], bytes), bytes);
    EXPECT_EQ(os.utf16ToUtf8(c.utf16.data(), units, &narrow[0], bytes + 4), bytes);
    if (bytes > 1) {
      EXPECT_EQ(os.utf16ToUtf8(c.utf16.data(), units, &narrow[0], bytes - 1), 0);
    }
  }
}

TEST(PlatformConversion, PairIsNeverSplitAcrossTheDestinationEnd) {
  const Calls& os = calls();
  const std::string text = "a\xF0\x9F\x98\x80";  // 'a' then a pair: three units
  char16_t room[2] = {0, 0};
  EXPECT_EQ(os.utf8ToUtf16(text.data(), static_cast<int>(text.size()), room, 2), 0);
  const std::u16string wide = u"a\U0001F600";
  char bytes[4] = {0, 0, 0, 0};  // five are needed
  EXPECT_EQ(os.utf16ToUtf8(wide.data(), static_cast<int>(wide.size()), bytes, 4), 0);
}

// The count ends the text, even in the middle of a sequence whose remaining
// units follow in memory.
TEST(PlatformConversion, CountEndsTheTextMidSequence) {
  const Calls& os = calls();
  char16_t wide[4] = {};
  const int units = os.utf8ToUtf16("\xE2\x82\xAC", 2, wide, 4);  // the first two bytes of a euro
  EXPECT_NE(wide[0], u'\u20AC');
#ifdef _WIN32
  EXPECT_EQ(units, 0) << "a truncated sequence is not UTF-8: no conversion";
#else
  EXPECT_EQ(std::u16string(wide, static_cast<size_t>(units)), (std::u16string{0xDCE2, 0xDC82}));
#endif
  const std::u16string pair = u"\U0001F600";
  char narrow[8] = {};
  EXPECT_EQ(os.utf16ToUtf8(pair.data(), 1, narrow, 8), 0) << "the high half alone";
  EXPECT_EQ(os.utf16ToUtf8(pair.data(), 2, narrow, 8), 4) << "the whole pair";
}

TEST(PlatformConversion, EmptyInputConvertsToNothing) {
  const Calls& os = calls();
  char16_t wide[4] = {u'x', u'x', u'x', u'x'};
  char narrow[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(os.utf8ToUtf16("abc", 0, wide, 4), 0);
  EXPECT_EQ(os.utf8ToUtf16("abc", 0, nullptr, 0), 0);
  EXPECT_EQ(os.utf16ToUtf8(u"abc", 0, narrow, 4), 0);
  EXPECT_EQ(os.utf16ToUtf8(u"abc", 0, nullptr, 0), 0);
}

// Lone surrogates other than U+DC80..U+DCFF are not text and cannot stand for a
// byte: a text holding one does not convert. Turning them into U+FFFD would give
// two different texts one name.
TEST(PlatformConversion, LoneSurrogatesDoNotConvert) {
  const Calls& os = calls();
  const struct {
    const char* what;
    std::u16string units;
  } cases[] = {
      {"lone high", {char16_t{0xD800}}},
      {"high before text", {char16_t{0xDBFF}, u'a'}},
      {"high at the end", {u'a', char16_t{0xD83D}}},
      {"low below the byte range", {char16_t{0xDC00}}},
      {"low just below the byte range", {char16_t{0xDC7F}}},
      {"low above the byte range", {char16_t{0xDE00}}},
      {"pair in the wrong order", {char16_t{0xDE00}, char16_t{0xD83D}}},
      {"lone high after a pair", {char16_t{0xD83D}, char16_t{0xDE00}, char16_t{0xD83D}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int units = static_cast<int>(c.units.size());
    char narrow[16] = {};
    EXPECT_EQ(os.utf16ToUtf8(c.units.data(), units, nullptr, 0), 0);
    EXPECT_EQ(os.utf16ToUtf8(c.units.data(), units, narrow, sizeof narrow), 0);
  }
}

// On Windows a text that is not UTF-8 does not convert: each invalid byte
// would otherwise become U+FFFD, and "caf\xE9" and "caf\xE8" would be one name.
// (POSIX keeps such bytes; see the tests below.)
TEST(PlatformConversion, InvalidUtf8DoesNotConvertOnWindows) {
#ifndef _WIN32
  GTEST_SKIP() << "POSIX names are bytes; invalid UTF-8 converts losslessly";
#else
  const Calls& os = calls();
  for (const std::string text : {"caf\xE9", "caf\xE8.txt", "\x80", "\xC0\x80", "\xED\xA0\x80",
                                 "\xF4\x90\x80\x80", "a\xC3"}) {
    SCOPED_TRACE(Hex(text));
    char16_t wide[16] = {};
    const int bytes = static_cast<int>(text.size());
    EXPECT_EQ(os.utf8ToUtf16(text.data(), bytes, nullptr, 0), 0);
    EXPECT_EQ(os.utf8ToUtf16(text.data(), bytes, wide, 16), 0);
  }
#endif
}

#ifdef _WIN32
#define SKIP_UNLESS_POSIX() GTEST_SKIP() << "lossless byte names are the POSIX layer's rule"
#else
#define SKIP_UNLESS_POSIX() (void)0
#endif

// Every byte that does not start a valid, shortest-form sequence stands alone
// as U+DC00 + byte; overlong forms and encoded surrogates are such bytes, so
// none of them can smuggle in a '/' or a NUL.
TEST(PlatformConversion, InvalidBytesBecomeLoneLowSurrogates) {
  SKIP_UNLESS_POSIX();
  const struct {
    const char* what;
    std::string utf8;
    std::u16string units;
  } cases[] = {
      {"lone continuation", "\x80", {0xDC80}},
      {"0xFF", "\xFF", {0xDCFF}},
      {"overlong NUL", "\xC0\x80", {0xDCC0, 0xDC80}},
      {"overlong two bytes", "\xC1\xBF", {0xDCC1, 0xDCBF}},
      {"overlong '/' in three bytes", "\xE0\x80\xAF", {0xDCE0, 0xDC80, 0xDCAF}},
      {"overlong '/' in four bytes", "\xF0\x80\x80\xAF", {0xDCF0, 0xDC80, 0xDC80, 0xDCAF}},
      {"encoded high surrogate", "\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},
      {"encoded low surrogate", "\xED\xBF\xBF", {0xDCED, 0xDCBF, 0xDCBF}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
      {"five-byte form", "\xF8\x88\x80\x80\x80", {0xDCF8, 0xDC88, 0xDC80, 0xDC80, 0xDC80}},
      {"truncated at the end", "\xE2\x82", {0xDCE2, 0xDC82}},
      {"truncated before text",
       "\xE2\x82"
       "A",
       {0xDCE2, 0xDC82, u'A'}},
      {"lead after text", "a\xC3", {u'a', 0xDCC3}},
      {"valid then invalid", "\xC3\xA9\xFF", {0x00E9, 0xDCFF}},
      {"invalid between pairs",
       "\xF0\x9F\x98\x80\x80\xF0\x9F\x98\x80",
       {0xD83D, 0xDE00, 0xDC80, 0xD83D, 0xDE00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToUtf16(c.utf8), c.units);
    EXPECT_EQ(Hex(ToUtf8(c.units)), Hex(c.utf8));
  }
}

TEST(PlatformConversion, ByteSurrogatesTurnBackIntoTheirByte) {
  SKIP_UNLESS_POSIX();
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const std::u16string unit(1, static_cast<char16_t>(0xDC00 + b));
    ASSERT_EQ(ToUtf8(unit), std::string(1, static_cast<char>(b))) << "byte " << b;
  }
}

// Any byte string survives the trip to UTF-16 and back: every name the OS
// lists can be named again. All strings of up to two bytes, then random longer
// ones drawn mostly from bytes that start or continue sequences.
TEST(PlatformConversion, ArbitraryBytesRoundTrip) {
  SKIP_UNLESS_POSIX();
  auto roundTrips = [](const std::string& bytes) {
    const std::string back = ToUtf8(ToUtf16(bytes));
    if (back == bytes) return true;
    ADD_FAILURE() << "in: " << Hex(bytes) << " out: " << Hex(back);
    return false;
  };
  for (unsigned a = 0; a < 256; ++a) {
    if (!roundTrips(std::string(1, static_cast<char>(a)))) return;
    for (unsigned b = 0; b < 256; ++b) {
      if (!roundTrips(std::string{static_cast<char>(a), static_cast<char>(b)})) return;
    }
  }
  static const unsigned char kPool[] = {0x00, 'a',  '/',  0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                        0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xDF, 0xE0,
                                        0xE2, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::mt19937 random(20240611u);
  std::uniform_int_distribution<int> length(3, 16);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kPool));  // last: any byte
  std::uniform_int_distribution<int> anyByte(0, 255);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(static_cast<size_t>(length(random)), '\0');
    for (char& byte : bytes) {
      const int choice = pick(random);
      byte = static_cast<char>(choice == static_cast<int>(sizeof kPool) ? anyByte(random)
                                                                        : kPool[choice]);
    }
    if (!roundTrips(bytes)) return;
  }
}

// The OS's path form: on Windows the UTF-16 of the conversions above; elsewhere
// the bytes as they are (those that are not UTF-8 included), so that a path
// reaches the OS unchanged. Size query, exact room and one unit too few, both
// ways (a room of none being the size query).
TEST(PlatformConversion, PathFormBothWays) {
  const Calls& os = calls();
  std::vector<TextCase> cases = ValidText();
  if constexpr (!std::is_same_v<PathUnit, char16_t>) {
    cases.push_back({"bytes that are not UTF-8", "a\x80\xFF\xC0\x80\xED\xA0\x80z", u""});
  }
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::basic_string<PathUnit> expected;
    if constexpr (std::is_same_v<PathUnit, char16_t>) {
      expected.assign(c.utf16.begin(), c.utf16.end());
    } else {
      expected.assign(c.utf8.begin(), c.utf8.end());
    }
    const int bytes = static_cast<int>(c.utf8.size());
    const int units = static_cast<int>(expected.size());
    EXPECT_EQ(os.utf8ToPath(c.utf8.data(), bytes, nullptr, 0), units);
    std::basic_string<PathUnit> path(static_cast<size_t>(units), 0);
    ASSERT_EQ(os.utf8ToPath(c.utf8.data(), bytes, &path[0], units), units);
    EXPECT_TRUE(path == expected);
    if (units > 1) {  // a room of none is a size query
      EXPECT_EQ(os.utf8ToPath(c.utf8.data(), bytes, &path[0], units - 1), 0);
    }

    EXPECT_EQ(os.pathToUtf8(expected.data(), units, nullptr, 0), bytes);
    std::string back(static_cast<size_t>(bytes), '\0');
    ASSERT_EQ(os.pathToUtf8(expected.data(), units, &back[0], bytes), bytes);
    EXPECT_EQ(Hex(back), Hex(c.utf8));
    if (bytes > 1) {
      EXPECT_EQ(os.pathToUtf8(expected.data(), units, &back[0], bytes - 1), 0);
    }
  }
  EXPECT_EQ(os.utf8ToPath("", 0, nullptr, 0), 0);
  EXPECT_EQ(os.utf8ToPath(nullptr, 3, nullptr, 0), 0);
}

}  // namespace
}  // namespace veskfs::platform
