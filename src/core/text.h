// Text helpers shared by every layer: the slash rule and path text.
#ifndef VESKFS_CORE_TEXT_H
#define VESKFS_CORE_TEXT_H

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

}  // namespace veskfs

#endif  // VESKFS_CORE_TEXT_H
