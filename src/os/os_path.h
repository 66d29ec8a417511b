// Text in the OS's own form (platform::PathUnit): the paths the OS is given,
// and the OS's rule for text that is not UTF-8, both by the one codec of
// core/utf8.h.
#ifndef VESKFS_OS_OS_PATH_H
#define VESKFS_OS_OS_PATH_H

#include <memory>
#include <string>

#include "core/text.h"
#include "core/utf8.h"
#include "os/os.h"

namespace veskfs {

using OsString = std::basic_string<platform::PathUnit>;  // a path as the OS takes it

// Replace out with the UTF-16 of text by the OS's rule for names
// (platform::kNotTextInNames); empty on empty input or a text the rule
// refuses. Stops at the first NUL, as the OS would read the text.
void Utf8ToWide(const char* text, size_t bytes, WideString& out);
// Replace out with the OS's form of UTF-8 text; empty on empty input or
// failure. Stops at the first NUL, as the OS would read the text.
void Utf8ToOs(const char* text, size_t bytes, OsString& out);
// Replace out with the UTF-8 form of an OS path; empty on empty input or failure.
void OsToUtf8(const platform::PathUnit* text, size_t units, PathString& out);

// A path in the OS's form made for one call: a prefix already in that form (a
// root), then UTF-8 text converted straight into its place after it. A path of
// ordinary length stays on the stack.
class OsPath {
 public:
  OsPath() = default;
  OsPath(const OsPath&) = delete;
  OsPath& operator=(const OsPath&) = delete;

  // The prefix followed by the conversion of text, by the rules of Utf8ToOs.
  // False when text is not empty but gives nothing: the path is then the
  // prefix alone.
  bool Assign(const OsString& prefix, const char* text, size_t bytes);

  const platform::PathUnit* c_str() const { return data_; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kStackUnits = 260;
  platform::PathUnit stack_[kStackUnits];
  std::unique_ptr<platform::PathUnit[]> heap_;
  platform::PathUnit* data_ = stack_;
  size_t size_ = 0;
};

}  // namespace veskfs

#endif  // VESKFS_OS_OS_PATH_H
