#include "os/os_path.h"

#include <cstring>
#include <type_traits>

namespace veskfs {
namespace {

using platform::PathUnit;

// UTF-8 into its OS form at dst, which has room for `bytes` units (a UTF-8
// byte gives at most one UTF-16 unit, or one byte of a path that is bytes):
// the units written, 0 when the text does not convert. Where a path is its
// bytes, it is taken as it is. (Templates only so that the branch for the
// other unit is not compiled.)
template <typename Unit>
size_t ToOs(const char* text, size_t bytes, Unit* dst) {
  if constexpr (std::is_same_v<Unit, char>) {
    if (text == nullptr || bytes == 0) return 0;
    std::memcpy(dst, text, bytes);
    return bytes;
  } else {
    return Utf8ToUtf16(text, bytes, dst, bytes, platform::kNotTextInNames);
  }
}

template <typename Unit>
void FromOs(const Unit* text, size_t units, PathString& out) {
  if constexpr (std::is_same_v<Unit, char>) {
    out.assign(text, units);
  } else {
    out.resize(units * 3);  // a unit gives at most three bytes
    out.resize(Utf16ToUtf8(text, units, &out[0], out.size(), platform::kNotTextInNames));
  }
}

// The length of the first `units` units up to a NUL: text stops there, as the
// OS would read it.
template <typename Unit>
size_t UpToNul(const Unit* text, size_t units) {
  const Unit* nul = std::char_traits<Unit>::find(text, units, Unit());
  return nul != nullptr ? static_cast<size_t>(nul - text) : units;
}

}  // namespace

void Utf8ToWide(const char* text, size_t bytes, WideString& out) {
  out.clear();
  if (bytes == 0) return;
  out.resize(bytes);
  const size_t written = Utf8ToUtf16(text, bytes, &out[0], bytes, platform::kNotTextInNames);
  out.resize(UpToNul(out.data(), written));
}

void Utf8ToOs(const char* text, size_t bytes, OsString& out) {
  out.clear();
  if (bytes == 0) return;
  out.resize(bytes);
  out.resize(UpToNul(out.data(), ToOs(text, bytes, &out[0])));
}

void OsToUtf8(const PathUnit* text, size_t units, PathString& out) {
  out.clear();
  if (units == 0) return;
  FromOs(text, units, out);
  out.resize(UpToNul(out.data(), out.size()));
}

bool OsPath::Assign(const OsString& prefix, const char* text, size_t bytes) {
  const size_t room = prefix.size() + bytes + 1;
  data_ = stack_;
  if (room > kStackUnits) {
    heap_.reset(new PathUnit[room]);
    data_ = heap_.get();
  }
  std::char_traits<PathUnit>::copy(data_, prefix.data(), prefix.size());
  size_ = prefix.size();
  size_ += UpToNul(data_ + size_, ToOs(text, bytes, data_ + size_));
  data_[size_] = 0;
  return bytes == 0 || size_ > prefix.size();
}

}  // namespace veskfs
