#include "os/os_path.h"

#include <climits>
#include <cstring>

namespace veskfs {

// The conversions write straight into the destination, sized for the worst
// case (a UTF-8 byte gives at most one UTF-16 unit, or one byte of a path that
// is bytes; a unit at most three bytes), and cut it to what was written. Text
// stops at its first NUL, as the OS would read it.
template <typename Unit, typename Convert>
void ConvertFromUtf8(Convert convert, const char* text, size_t bytes,
                     std::basic_string<Unit>& out) {
  out.clear();
  if (bytes == 0 || bytes > INT_MAX) return;
  out.resize(bytes);
  int written = convert(text, static_cast<int>(bytes), &out[0], static_cast<int>(bytes));
  out.resize(static_cast<size_t>(written > 0 ? written : 0));
  out.resize(std::char_traits<Unit>::length(out.c_str()));
}

template <typename Unit, typename Convert>
void ConvertToUtf8(Convert convert, const Unit* text, size_t units, PathString& out) {
  out.clear();
  if (units == 0 || units > INT_MAX / 3) return;
  out.resize(units * 3);
  int written = convert(text, static_cast<int>(units), &out[0], static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(written > 0 ? written : 0));
  out.resize(std::char_traits<char>::length(out.c_str()));
}

void Utf8ToWide(const char* text, size_t bytes, WideString& out) {
  ConvertFromUtf8(platform::calls().utf8ToUtf16, text, bytes, out);
}

void WideToUtf8(const char16_t* text, size_t units, PathString& out) {
  ConvertToUtf8(platform::calls().utf16ToUtf8, text, units, out);
}

void Utf8ToOs(const char* text, size_t bytes, OsString& out) {
  ConvertFromUtf8(platform::calls().utf8ToPath, text, bytes, out);
}

void OsToUtf8(const platform::PathUnit* text, size_t units, PathString& out) {
  ConvertToUtf8(platform::calls().pathToUtf8, text, units, out);
}

bool OsPath::Assign(const OsString& prefix, const char* text, size_t bytes) {
  using Traits = std::char_traits<platform::PathUnit>;
  const size_t convert = bytes <= INT_MAX ? bytes : 0;
  const size_t room = prefix.size() + convert + 1;
  data_ = stack_;
  if (room > kStackUnits) {
    heap_.reset(new platform::PathUnit[room]);
    data_ = heap_.get();
  }
  Traits::copy(data_, prefix.data(), prefix.size());
  size_ = prefix.size();
  int written = 0;
  if (convert != 0)
    written = platform::calls().utf8ToPath(text, static_cast<int>(convert), data_ + size_,
                                           static_cast<int>(convert));
  if (written > 0) {
    const platform::PathUnit* start = data_ + size_;
    const platform::PathUnit* nul = Traits::find(start, static_cast<size_t>(written), 0);
    size_ += nul != nullptr ? static_cast<size_t>(nul - start) : static_cast<size_t>(written);
  }
  data_[size_] = 0;
  return bytes == 0 || size_ > prefix.size();
}

}  // namespace veskfs
