// The one UTF-8 <-> UTF-16 codec, under both of its rules for text that is not
// valid: code page 65001 results for valid text under either; under kRefuse
// no conversion of invalid text at all; under kKeepBytes the lossless rule for
// bytes that are not UTF-8 (each becomes U+DC80..U+DCFF and turns back into
// itself). The codec is the same on every OS: so are these tests.
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/text_cases.h"

namespace veskfs {
namespace {

using test::Hex;
using test::TextCase;
using test::ValidText;

constexpr NotText kRules[] = {NotText::kRefuse, NotText::kKeepBytes};

const char* NameOf(NotText rule) {
  return rule == NotText::kRefuse ? "refuse" : "keep bytes";
}

std::u16string ToUtf16(const std::string& bytes, NotText rule) {
  const size_t needed = Utf8ToUtf16(bytes.data(), bytes.size(), nullptr, 0, rule);
  std::u16string out(needed, u'\0');
  if (needed > 0) {
    EXPECT_EQ(Utf8ToUtf16(bytes.data(), bytes.size(), &out[0], needed, rule), needed);
  }
  return out;
}

std::string ToUtf8(const std::u16string& units, NotText rule) {
  const size_t needed = Utf16ToUtf8(units.data(), units.size(), nullptr, 0, rule);
  std::string out(needed, '\0');
  if (needed > 0) {
    EXPECT_EQ(Utf16ToUtf8(units.data(), units.size(), &out[0], needed, rule), needed);
  }
  return out;
}

TEST(Utf8Codec, ValidTextBothWays) {
  for (const NotText rule : kRules) {
    SCOPED_TRACE(NameOf(rule));
    for (const TextCase& c : ValidText()) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(ToUtf16(c.utf8, rule), c.utf16);
      EXPECT_EQ(Hex(ToUtf8(c.utf16, rule)), Hex(c.utf8));
    }
  }
}

// A size query (no room given) returns the units needed; a room of exactly that
// many is enough; one unit less fails with 0.
TEST(Utf8Codec, SizeQueryAndTooSmallDestination) {
  for (const NotText rule : kRules) {
    SCOPED_TRACE(NameOf(rule));
    for (const TextCase& c : ValidText()) {
      SCOPED_TRACE(c.what);
      const size_t bytes = c.utf8.size();
      const size_t units = c.utf16.size();
      std::u16string wide(c.utf16.size() + 4, u'\0');
      std::string narrow(c.utf8.size() + 4, '\0');

      EXPECT_EQ(Utf8ToUtf16(c.utf8.data(), bytes, nullptr, 0, rule), units);
      EXPECT_EQ(Utf8ToUtf16(c.utf8.data(), bytes, &wide[0], units, rule), units);
      EXPECT_EQ(Utf8ToUtf16(c.utf8.data(), bytes, &wide[0], units + 4, rule), units);
      if (units > 1) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8.data(), bytes, &wide[0], units - 1, rule), 0u);
      }

      EXPECT_EQ(Utf16ToUtf8(c.utf16.data(), units, nullptr, 0, rule), bytes);
      EXPECT_EQ(Utf16ToUtf8(c.utf16.data(), units, &narrow[0], bytes, rule), bytes);
      EXPECT_EQ(Utf16ToUtf8(c.utf16.data(), units, &narrow[0], bytes + 4, rule), bytes);
      if (bytes > 1) {
        EXPECT_EQ(Utf16ToUtf8(c.utf16.data(), units, &narrow[0], bytes - 1, rule), 0u);
      }
    }
  }
}

TEST(Utf8Codec, PairIsNeverSplitAcrossTheDestinationEnd) {
  for (const NotText rule : kRules) {
    SCOPED_TRACE(NameOf(rule));
    const std::string text = "a\xF0\x9F\x98\x80";  // 'a' then a pair: three units
    char16_t room[2] = {0, 0};
    EXPECT_EQ(Utf8ToUtf16(text.data(), text.size(), room, 2, rule), 0u);
    const std::u16string wide = u"a\U0001F600";
    char bytes[4] = {0, 0, 0, 0};  // five are needed
    EXPECT_EQ(Utf16ToUtf8(wide.data(), wide.size(), bytes, 4, rule), 0u);
  }
}

// The count ends the text, even in the middle of a sequence whose remaining
// units follow in memory.
TEST(Utf8Codec, CountEndsTheTextMidSequence) {
  for (const NotText rule : kRules) {
    SCOPED_TRACE(NameOf(rule));
    char16_t wide[4] = {};
    const size_t units = Utf8ToUtf16("\xE2\x82\xAC", 2, wide, 4, rule);  // two bytes of a euro
    EXPECT_NE(wide[0], u'\u20AC');
    if (rule == NotText::kRefuse) {
      EXPECT_EQ(units, 0u) << "a truncated sequence is not UTF-8: no conversion";
    } else {
      EXPECT_EQ(std::u16string(wide, units), (std::u16string{0xDCE2, 0xDC82}));
    }
    const std::u16string pair = u"\U0001F600";
    char narrow[8] = {};
    EXPECT_EQ(Utf16ToUtf8(pair.data(), 1, narrow, 8, rule), 0u) << "the high half alone";
    EXPECT_EQ(Utf16ToUtf8(pair.data(), 2, narrow, 8, rule), 4u) << "the whole pair";
  }
}

TEST(Utf8Codec, EmptyInputConvertsToNothing) {
  for (const NotText rule : kRules) {
    SCOPED_TRACE(NameOf(rule));
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    char narrow[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Utf8ToUtf16("abc", 0, wide, 4, rule), 0u);
    EXPECT_EQ(Utf8ToUtf16("abc", 0, nullptr, 0, rule), 0u);
    EXPECT_EQ(Utf8ToUtf16(nullptr, 3, nullptr, 0, rule), 0u);
    EXPECT_EQ(Utf16ToUtf8(u"abc", 0, narrow, 4, rule), 0u);
    EXPECT_EQ(Utf16ToUtf8(u"abc", 0, nullptr, 0, rule), 0u);
  }
}

// Lone surrogates other than U+DC80..U+DCFF are not text and cannot stand for a
// byte: a text holding one does not convert. Turning them into U+FFFD would give
// two different texts one name. Under kRefuse no lone surrogate converts.
TEST(Utf8Codec, LoneSurrogatesDoNotConvert) {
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
  for (const NotText rule : kRules) {
    SCOPED_TRACE(NameOf(rule));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      char narrow[16] = {};
      EXPECT_EQ(Utf16ToUtf8(c.units.data(), c.units.size(), nullptr, 0, rule), 0u);
      EXPECT_EQ(Utf16ToUtf8(c.units.data(), c.units.size(), narrow, sizeof narrow, rule), 0u);
    }
  }
  for (const char16_t unit : {char16_t{0xDC80}, char16_t{0xDCC3}, char16_t{0xDCFF}}) {
    char narrow[4] = {};
    EXPECT_EQ(Utf16ToUtf8(&unit, 1, narrow, sizeof narrow, NotText::kRefuse), 0u)
        << "a byte's stand-in is not text either";
  }
}

// Under kRefuse a text that is not UTF-8 does not convert: each invalid byte
// would otherwise become U+FFFD, and "caf\xE9" and "caf\xE8" would be one name.
// (kKeepBytes keeps such bytes; see the tests below.)
TEST(Utf8Codec, InvalidUtf8DoesNotConvertUnderRefuse) {
  for (const std::string text : {"caf\xE9", "caf\xE8.txt", "\x80", "\xC0\x80", "\xED\xA0\x80",
                                 "\xF4\x90\x80\x80", "a\xC3"}) {
    SCOPED_TRACE(Hex(text));
    char16_t wide[16] = {};
    EXPECT_EQ(Utf8ToUtf16(text.data(), text.size(), nullptr, 0, NotText::kRefuse), 0u);
    EXPECT_EQ(Utf8ToUtf16(text.data(), text.size(), wide, 16, NotText::kRefuse), 0u);
  }
}

// Every byte that does not start a valid, shortest-form sequence stands alone
// as U+DC00 + byte; overlong forms and encoded surrogates are such bytes, so
// none of them can smuggle in a '/' or a NUL.
TEST(Utf8Codec, InvalidBytesBecomeLoneLowSurrogates) {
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
    EXPECT_EQ(ToUtf16(c.utf8, NotText::kKeepBytes), c.units);
    EXPECT_EQ(Hex(ToUtf8(c.units, NotText::kKeepBytes)), Hex(c.utf8));
  }
}

TEST(Utf8Codec, ByteSurrogatesTurnBackIntoTheirByte) {
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const std::u16string unit(1, static_cast<char16_t>(0xDC00 + b));
    ASSERT_EQ(ToUtf8(unit, NotText::kKeepBytes), std::string(1, static_cast<char>(b)))
        << "byte " << b;
  }
}

// Any byte string survives the trip to UTF-16 and back: every name the OS
// lists can be named again. All strings of up to two bytes, then random longer
// ones drawn mostly from bytes that start or continue sequences.
TEST(Utf8Codec, ArbitraryBytesRoundTrip) {
  auto roundTrips = [](const std::string& bytes) {
    const std::string back = ToUtf8(ToUtf16(bytes, NotText::kKeepBytes), NotText::kKeepBytes);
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

// One code point each way, at the edges of every length: encoding gives the
// shortest form, and decoding takes it back whole.
TEST(Utf8Codec, OneCodePointEachWay) {
  const struct {
    uint32_t codePoint;
    std::string utf8;
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePoint);
    unsigned char bytes[4] = {};
    const size_t length = EncodeUtf8(c.codePoint, bytes);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(bytes), length)), Hex(c.utf8));
    uint32_t back = 0xFFFFFFFFu;
    EXPECT_EQ(DecodeUtf8(bytes, length, &back), length);
    EXPECT_EQ(back, c.codePoint);
    if (length > 1) {
      EXPECT_EQ(DecodeUtf8(bytes, length - 1, &back), 0u) << "cut short";
    }
  }
}

}  // namespace
}  // namespace veskfs
