/*
 * Turns backslashes into slashes in place, in a new copy, or, for NormalizedText, in a copy made
 * only when a backslash is found.
 */
#include "core/text.h"

#include <algorithm>
#include <cstring>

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
  if (std::memchr(text, '\\', size_) == nullptr) return;
  copy_.assign(text, size_);
  // One byte replaces one byte, so size_ stays right.
  NormalizeSlashes(copy_);
  text_ = copy_.c_str();
}

}  // namespace veskfs
