#include "backend/text.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/platform.h"

namespace veskfs {

void NormalizeSlashes(PathString& path) {
  std::replace(path.begin(), path.end(), '\\', '/');
}

PathString NormalizedCopy(const char* text) {
  PathString copy(text);
  NormalizeSlashes(copy);
  return copy;
}

NormalizedText::NormalizedText(const char* text) : text_(text), size_(std::strlen(text)) {
  // Without a backslash nothing is copied and text_ stays on the caller's bytes, which must then
  // outlive their use here.
  if (std::memchr(text, '\\', size_) == nullptr) return;
  copy_.assign(text, size_);
  NormalizeSlashes(copy_);
  // Each replacement is one byte for one, so size_ still holds for the copy.
  text_ = copy_.c_str();
}

// Both conversions write straight into the destination, sized for the worst
// case (a UTF-8 byte gives at most one UTF-16 unit; a unit at most three bytes),
// and cut it to what was written. Text stops at its first NUL, as the OS would
// read it.
void Utf8ToWide(const char* text, size_t bytes, WideString& out) {
  out.clear();
  AppendUtf8ToWide(text, bytes, out);
}

void AppendUtf8ToWide(const char* text, size_t bytes, WideString& out) {
  if (bytes == 0 || bytes > INT_MAX) return;
  const size_t start = out.size();
  out.resize(start + bytes);
  int written = platform::calls().utf8ToUtf16(text, static_cast<int>(bytes), &out[start],
                                              static_cast<int>(bytes));
  out.resize(start + static_cast<size_t>(written > 0 ? written : 0));
  const size_t nul = out.find(u'\0', start);
  if (nul != WideString::npos) out.resize(nul);
}

void WideToUtf8(const char16_t* text, size_t units, PathString& out) {
  out.clear();
  if (units == 0 || units > INT_MAX / 3) return;
  out.resize(units * 3);
  int written = platform::calls().utf16ToUtf8(text, static_cast<int>(units), &out[0],
                                              static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(written > 0 ? written : 0));
  out.resize(std::char_traits<char>::length(out.c_str()));
}

}  // namespace veskfs
