// Text helpers shared by every layer: the slash rule and the UTF-8 <-> UTF-16
// conversions for the OS calls.
#ifndef VESKFS_BACKEND_TEXT_H
#define VESKFS_BACKEND_TEXT_H

#include <memory>
#include <string>
#include <string_view>

namespace veskfs {

using PathString = std::string;     // UTF-8
using WideString = std::u16string;  // UTF-16

// Every '\' becomes '/', over the whole string; nothing else changes.
void NormalizeSlashes(PathString& path);
// A copy of NUL-terminated text with its slashes normalised.
PathString NormalizedCopy(const char* text);

// NUL-terminated text with its slashes normalised, for the length of one call:
// a normalised copy when the text holds a '\', else the text itself, which then
// already reads exactly as its copy would. The caller's text is never written.
class NormalizedText {
 public:
  explicit NormalizedText(const char* text);
  NormalizedText(const NormalizedText&) = delete;
  NormalizedText& operator=(const NormalizedText&) = delete;

  const char* c_str() const { return text_; }
  size_t size() const { return size_; }
  std::string_view view() const { return {text_, size_}; }

 private:
  PathString copy_;
  const char* text_;
  size_t size_;
};

// A new[] array holding length bytes of text and a NUL, for names handed to
// the caller: a name array (backend/name_array.h), which veskfsFreeName takes
// back.
char* NewTextArray(const char* text, size_t length);

// Replace out with the conversion of text; empty on empty input or failure.
void Utf8ToWide(const char* text, size_t bytes, WideString& out);
// A UTF-16 path made for one call: a prefix already in UTF-16 (a root), then
// UTF-8 text converted straight into its place after it. A path of ordinary
// length stays on the stack.
class WidePath {
 public:
  WidePath() = default;
  WidePath(const WidePath&) = delete;
  WidePath& operator=(const WidePath&) = delete;

  // The prefix followed by the conversion of text, by the rules of Utf8ToWide.
  // False when text is not empty but gives no UTF-16: the path is then the
  // prefix alone.
  bool Assign(const WideString& prefix, const char* text, size_t bytes);

  const char16_t* c_str() const { return data_; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kStackUnits = 260;
  char16_t stack_[kStackUnits];
  std::unique_ptr<char16_t[]> heap_;
  char16_t* data_ = stack_;
  size_t size_ = 0;
};
void WideToUtf8(const char16_t* text, size_t units, PathString& out);

}  // namespace veskfs

#endif  // VESKFS_BACKEND_TEXT_H
