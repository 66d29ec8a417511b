// Text for conversion tests: valid UTF-8 with its UTF-16, one case at each
// edge of every sequence length, and bytes shown as hex for failure messages.
#ifndef VESKFS_TESTS_SUPPORT_TEXT_CASES_H
#define VESKFS_TESTS_SUPPORT_TEXT_CASES_H

#include <string>
#include <vector>

namespace veskfs::test {

struct TextCase {
  const char* what;
  std::string utf8;
  std::u16string utf16;
};

inline const std::vector<TextCase>& ValidText() {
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

#endif  // VESKFS_TESTS_SUPPORT_TEXT_CASES_H
