/*
 * Judges and simplifies paths purely as text, without asking the OS what exists. IsAliasedName
 * cuts one component down to its base name and compares that with the Windows devices. ResolveDots
 * takes a whole path, scans it once, and rebuilds it only when the scan finds something to remove.
 */
#include "core/path.h"

namespace veskfs {
namespace {

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only text is folded, so upper must already be in capitals; bytes outside a to z compare as they
// are.
bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (AsciiUpper(text[i]) != upper[i]) return false;
  }
  return true;
}

// Whether base (a name up to its first '.' or ':', its trailing spaces taken
// away) is one of the devices every Windows directory seems to hold.
bool IsWindowsDevice(std::string_view base) {
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (EqualsIgnoringAsciiCase(base, device)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view stem = base.substr(0, 3);
  if (!EqualsIgnoringAsciiCase(stem, "COM") && !EqualsIgnoringAsciiCase(stem, "LPT")) return false;
  const std::string_view digit = base.substr(3);
  // One byte must be 1 to 9, so "COM0" is an ordinary name; so is "COM10", whose tail "10" matches
  // no superscript below.
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  // U+00B9, U+00B2 and U+00B3 in UTF-8.
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

bool IsAliasedName(std::string_view part, AliasedNames rule) {
  if (rule == AliasedNames::kNone || part.empty() || IsDotOrDotDot(part)) return false;
  if (part.back() == '.' || part.back() == ' ') return true;
  std::string_view base = part.substr(0, part.find_first_of(".:"));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return IsWindowsDevice(base);
}

bool ResolveDots(std::string_view path, PathString& scratch, std::string_view* resolved) {
  bool asWritten = true;
  for (PathComponents parts(path); asWritten && parts.Next();) {
    const std::string_view part = parts.part();
    // An empty last component is let through: it is the one '/' allowed at the end. "/a" has an
    // empty first component and is rebuilt as "a".
    if ((part.empty() && !parts.last()) || IsDotOrDotDot(part)) asWritten = false;
  }
  if (asWritten) {
    *resolved = !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    return true;
  }
  // path must not be a view of scratch, which is emptied here while path is still to be read.
  scratch.clear();
  for (PathComponents parts(path); parts.Next();) {
    const std::string_view part = parts.part();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (scratch.empty()) return false;
      const size_t cut = scratch.rfind('/');
      // Drops the last component with its '/': "a/b" becomes "a", and "a", having no '/', becomes
      // empty.
      scratch.resize(cut == PathString::npos ? 0 : cut);
      continue;
    }
    if (!scratch.empty()) scratch.push_back('/');
    scratch.append(part);
  }
  *resolved = scratch;
  return true;
}

}  // namespace veskfs
