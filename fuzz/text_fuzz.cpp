// The text helpers on arbitrary bytes: the slash rule, and the codec's UTF-8 ->
// UTF-16 -> UTF-8 round trip, which under kKeepBytes must give back every byte
// it was given (a POSIX file name is bytes, and a name the OS lists must open
// again), and which under kRefuse converts exactly the texts that are valid.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text.h"
#include "core/utf8.h"
#include "fuzz_tree.h"

using veskfs::NotText;
using veskfs::PathString;
using veskfs::WideString;

namespace {

void CheckNormalizeSlashes(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  PathString normalized = input;
  veskfs::NormalizeSlashes(normalized);
  FUZZ_CHECK(normalized.size() == input.size());  // embedded NULs included
  for (size_t i = 0; i < input.size(); ++i) {
    FUZZ_CHECK(normalized[i] == (input[i] == '\\' ? '/' : input[i]));
  }
  // The copy taken from C text stops at the first NUL and is otherwise the same.
  const PathString copy = veskfs::NormalizedCopy(input.c_str());
  FUZZ_CHECK(copy == normalized.substr(0, input.find('\0')));
}

WideString ToWide(const std::string& text, NotText rule) {
  WideString wide(text.size(), u'\0');
  wide.resize(veskfs::Utf8ToUtf16(text.data(), text.size(), &wide[0], wide.size(), rule));
  return wide;
}

PathString ToNarrow(const WideString& wide, NotText rule) {
  PathString narrow(3 * wide.size(), '\0');
  narrow.resize(veskfs::Utf16ToUtf8(wide.data(), wide.size(), &narrow[0], narrow.size(), rule));
  return narrow;
}

// Whether a conversion under kKeepBytes had to keep a byte: a lone U+DC80..U+DCFF.
bool KeptBytes(const WideString& wide) {
  for (size_t i = 0; i < wide.size(); ++i) {
    if (i + 1 < wide.size() && veskfs::IsSurrogatePair(wide[i], wide[i + 1])) {
      ++i;
    } else if (wide[i] >= 0xDC80 && wide[i] <= 0xDCFF) {
      return true;
    }
  }
  return false;
}

void CheckRoundTrip(const std::string& text) {
  const WideString wide = ToWide(text, NotText::kKeepBytes);
  FUZZ_CHECK(wide.size() <= text.size());
  FUZZ_CHECK(wide.find(u'\0') == WideString::npos);
  FUZZ_CHECK(wide.empty() == text.empty());
  FUZZ_CHECK(ToNarrow(wide, NotText::kKeepBytes) == text);
  // Refusing converts the valid texts alike, and nothing else.
  const WideString strict = ToWide(text, NotText::kRefuse);
  FUZZ_CHECK(strict == (KeptBytes(wide) ? WideString() : wide));
  if (!strict.empty()) FUZZ_CHECK(ToNarrow(strict, NotText::kRefuse) == text);
}

// The codec's protocol: a count query with no room, the exact room, and one
// unit short.
void CheckConversionProtocol(const std::string& text) {
  if (text.empty()) return;
  constexpr NotText kRule = NotText::kKeepBytes;
  const size_t bytes = text.size();
  const size_t units = veskfs::Utf8ToUtf16(text.data(), bytes, nullptr, 0, kRule);
  FUZZ_CHECK(units > 0 && units <= bytes);
  WideString wide(units + 1, u'#');
  FUZZ_CHECK(veskfs::Utf8ToUtf16(text.data(), bytes, &wide[0], units, kRule) == units);
  FUZZ_CHECK(wide[units] == u'#');  // nothing past the room given
  if (units > 1)
    FUZZ_CHECK(veskfs::Utf8ToUtf16(text.data(), bytes, &wide[0], units - 1, kRule) == 0);

  const size_t needed = veskfs::Utf16ToUtf8(wide.data(), units, nullptr, 0, kRule);
  FUZZ_CHECK(needed == bytes);
  std::string narrow(needed + 1, '#');
  FUZZ_CHECK(veskfs::Utf16ToUtf8(wide.data(), units, &narrow[0], needed, kRule) == needed);
  FUZZ_CHECK(narrow[needed] == '#');
  narrow.resize(needed);
  FUZZ_CHECK(narrow == text);
  if (needed > 1)
    FUZZ_CHECK(veskfs::Utf16ToUtf8(wide.data(), units, &narrow[0], needed - 1, kRule) == 0);
}

// A lone surrogate converts only when it stands for a byte that was not UTF-8
// (U+DC80..U+DCFF); any other makes the whole text unconvertible, so that it
// never names what another text names.
bool Convertible(const WideString& wide) {
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t u = wide[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF && !(u >= 0xDC80 && u <= 0xDCFF)) {
      return false;
    }
  }
  return true;
}

// Arbitrary UTF-16 need not survive the trip to UTF-8 unchanged, but the UTF-8
// it gives must then round-trip exactly.
void CheckWideInput(const uint8_t* data, size_t size) {
  WideString wide;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    wide.push_back(unit);
  }
  const PathString narrow = ToNarrow(wide, NotText::kKeepBytes);
  FUZZ_CHECK(narrow.size() <= 3 * wide.size());
  FUZZ_CHECK(narrow.empty() == (wide.empty() || !Convertible(wide)));
  CheckRoundTrip(narrow);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckNormalizeSlashes(data, size);
  const std::string text = veskfs::fuzz::AsText(data, size);
  CheckRoundTrip(text);
  CheckConversionProtocol(text);
  CheckWideInput(data, size);
  return 0;
}
