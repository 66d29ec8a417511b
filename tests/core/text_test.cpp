// The slash rule and the UTF-8 <-> UTF-16 helpers every layer uses.
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "os/os.h"
#include "os/os_path.h"

namespace veskfs {
namespace {

// UTF-16 back to UTF-8 by the OS's rule for names, up to the first NUL, as
// the helpers convert.
void WideToUtf8(const char16_t* text, size_t units, PathString& out) {
  out.assign(units * 3, '\0');
  out.resize(Utf16ToUtf8(text, units, &out[0], out.size(), platform::kNotTextInNames));
  out.resize(std::char_traits<char>::length(out.c_str()));
}

TEST(NormalizeSlashes, TurnsEveryBackslashIntoSlashAndNothingElse) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"plain/path.txt", "plain/path.txt"},
      {"C:\\data\\x.bin", "C:/data/x.bin"},
      {"\\\\server\\share\\", "//server/share/"},
      {"mixed\\/\\", "mixed///"},
      {"\xC3\xA9\\\xE2\x82\xAC", "\xC3\xA9/\xE2\x82\xAC"},
      {std::string("a\\\0\\b", 5), std::string("a/\0/b", 5)},  // the whole length
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    NormalizeSlashes(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
  EXPECT_EQ(NormalizedCopy("a\\b\\"), "a/b/");
}

// The text an operation is handed reads as the normalised copy would, and the
// caller's text stays as it was.
TEST(NormalizedText, ReadsAsTheNormalisedCopy) {
  for (const char* in : {"", "plain/path.txt", "C:\\data\\x.bin", "\\", "a\\/\\b\\"}) {
    const std::string before = in;
    const NormalizedText text(in);
    EXPECT_STREQ(text.c_str(), NormalizedCopy(in).c_str()) << before;
    EXPECT_EQ(text.size(), before.size());
    EXPECT_EQ(text.view(), NormalizedCopy(in));
    EXPECT_EQ(std::string(in), before);
  }
}

TEST(TextConversion, ValidTextBothWays) {
  const std::string utf8 = "a/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80.txt";
  const std::u16string utf16 = u"a/\u00E9\u20AC\U0001F600.txt";
  WideString wide = u"previous content";
  Utf8ToWide(utf8.c_str(), utf8.size(), wide);
  EXPECT_EQ(wide, utf16);
  PathString narrow = "previous content";
  WideToUtf8(utf16.c_str(), utf16.size(), narrow);
  EXPECT_EQ(narrow, utf8);
}

// A path in the OS's form, given both ways: UTF-16 on Windows, the bytes
// elsewhere.
OsString OsText(const std::string& utf8, const std::u16string& utf16) {
  if constexpr (std::is_same_v<platform::PathUnit, char16_t>) {
    return OsString(utf16.begin(), utf16.end());
  } else {
    return OsString(utf8.begin(), utf8.end());
  }
}

TEST(TextConversion, OsFormBothWays) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"a/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80.txt", u"a/\u00E9\u20AC\U0001F600.txt"},
      {"plain/name.txt", u"plain/name.txt"},
      {"x", u"x"},
  };
  for (const auto& c : cases) {
    OsString os = OsText("previous", u"previous");
    Utf8ToOs(c.utf8.c_str(), c.utf8.size(), os);
    EXPECT_EQ(os, OsText(c.utf8, c.utf16)) << c.utf8;
    PathString narrow = "previous content";
    const OsString given = OsText(c.utf8, c.utf16);
    OsToUtf8(given.c_str(), given.size(), narrow);
    EXPECT_EQ(narrow, c.utf8);
  }
  OsString os = OsText("old", u"old");
  Utf8ToOs(std::string("ab\0cd", 5).data(), 5, os);
  EXPECT_EQ(os, OsText("ab", u"ab")) << "stops at the first NUL";
  Utf8ToOs("", 0, os);
  EXPECT_TRUE(os.empty());
}

// The way a full path is made: the root, then the relative part converted
// after it, on the stack or, past its room, on the heap.
TEST(OsPath, RootThenTheConvertedText) {
  const OsString root = OsText("root/", u"root/");
  OsPath path;
  EXPECT_TRUE(path.Assign(root, "a\xC3\xA9", 3));
  EXPECT_EQ(OsString(path.c_str(), path.size()), OsText("root/a\xC3\xA9", u"root/a\u00E9"));
  EXPECT_EQ(path.c_str()[path.size()], 0);
  EXPECT_TRUE(path.Assign(root, std::string("b\0c", 3).data(), 3));
  EXPECT_EQ(OsString(path.c_str()), OsText("root/b", u"root/b")) << "stops at the first NUL";
  EXPECT_TRUE(path.Assign(root, "", 0));
  EXPECT_EQ(OsString(path.c_str()), root);

  const std::string longText(3000, 'x');
  OsPath longPath;
  EXPECT_TRUE(longPath.Assign(root, longText.c_str(), longText.size()));
  EXPECT_EQ(OsString(longPath.c_str(), longPath.size()),
            root + OsText(longText, std::u16string(3000, u'x')));
}

TEST(TextConversion, EmptyInEmptyOut) {
  WideString wide = u"old";
  Utf8ToWide("", 0, wide);
  EXPECT_TRUE(wide.empty());
  PathString narrow = "old";
  WideToUtf8(u"", 0, narrow);
  EXPECT_TRUE(narrow.empty());
}

// The text ends at its first NUL, as an OS call would read it.
TEST(TextConversion, StopsAtTheFirstNul) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {std::string("ab\0cd", 5), std::u16string(u"ab\0cd", 5)},
      {std::string("\0ab", 3), std::u16string(u"\0ab", 3)},
  };
  for (const auto& c : cases) {
    WideString wide;
    Utf8ToWide(c.utf8.data(), c.utf8.size(), wide);
    EXPECT_EQ(wide, WideString(c.utf16.c_str()));
    PathString narrow;
    WideToUtf8(c.utf16.data(), c.utf16.size(), narrow);
    EXPECT_EQ(narrow, PathString(c.utf8.c_str()));
  }
}

// A text the OS's rule refuses (Windows: not valid UTF-8, or a lone
// surrogate) leaves nothing behind, whatever the codec had written into the
// room before it found the invalid part.
TEST(TextConversion, RefusedTextGivesEmptyText) {
  if constexpr (platform::kNotTextInNames != NotText::kRefuse) {
    GTEST_SKIP() << "POSIX names are bytes: every text converts";
  }
  WideString wide = u"old";
  Utf8ToWide("abc\xFF", 4, wide);
  EXPECT_TRUE(wide.empty());
  OsString os = OsText("old", u"old");
  Utf8ToOs("abc\xFF", 4, os);
  EXPECT_TRUE(os.empty());
  PathString narrow = "old";
  const std::u16string lone = {u'a', u'b', u'c', char16_t{0xD800}};
  OsToUtf8(reinterpret_cast<const platform::PathUnit*>(lone.c_str()), lone.size(), narrow);
  EXPECT_TRUE(narrow.empty());
  const OsString root = OsText("root/", u"root/");
  OsPath joined;
  EXPECT_FALSE(joined.Assign(root, "abc\xFF", 4));
  EXPECT_EQ(OsString(joined.c_str()), root);
}

}  // namespace
}  // namespace veskfs
