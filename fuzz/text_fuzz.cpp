// The text helpers on arbitrary bytes: the slash rule, and the UTF-8 -> UTF-16
// -> UTF-8 round trip, which on POSIX must give back every byte it was given
// (a file name is bytes there, and a name the OS lists must open again).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text.h"
#include "fuzz_tree.h"
#include "os/os.h"
#include "os/os_path.h"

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

void CheckRoundTrip(const std::string& text) {
  WideString wide;
  veskfs::Utf8ToWide(text.c_str(), text.size(), wide);
  FUZZ_CHECK(wide.size() <= text.size());
  FUZZ_CHECK(wide.find(u'\0') == WideString::npos);
  FUZZ_CHECK(wide.empty() == text.empty());
  PathString back;
  veskfs::WideToUtf8(wide.c_str(), wide.size(), back);
  FUZZ_CHECK(back == text);
}

// The platform calls' own protocol: a count query with no room, the exact
// room, and one unit short.
void CheckConversionProtocol(const std::string& text) {
  if (text.empty()) return;
  const auto& calls = veskfs::platform::calls();
  const int bytes = static_cast<int>(text.size());
  const int units = calls.utf8ToUtf16(text.data(), bytes, nullptr, 0);
  FUZZ_CHECK(units > 0 && units <= bytes);
  WideString wide(static_cast<size_t>(units) + 1, u'#');
  FUZZ_CHECK(calls.utf8ToUtf16(text.data(), bytes, &wide[0], units) == units);
  FUZZ_CHECK(wide[static_cast<size_t>(units)] == u'#');  // nothing past the room given
  if (units > 1) FUZZ_CHECK(calls.utf8ToUtf16(text.data(), bytes, &wide[0], units - 1) == 0);

  const int needed = calls.utf16ToUtf8(wide.data(), units, nullptr, 0);
  FUZZ_CHECK(needed == bytes);
  std::string narrow(static_cast<size_t>(needed) + 1, '#');
  FUZZ_CHECK(calls.utf16ToUtf8(wide.data(), units, &narrow[0], needed) == needed);
  FUZZ_CHECK(narrow[static_cast<size_t>(needed)] == '#');
  narrow.resize(static_cast<size_t>(needed));
  FUZZ_CHECK(narrow == text);
  if (needed > 1) FUZZ_CHECK(calls.utf16ToUtf8(wide.data(), units, &narrow[0], needed - 1) == 0);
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
  PathString narrow;
  veskfs::WideToUtf8(wide.c_str(), wide.size(), narrow);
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
